# The file-write benchmark's guest: opens /dev/stdout for writing in slot 4
# (the benchmark sends standard output to a regular file), then makes EAX
# calls of junk_freadwrite, each writing 16 bytes counted and unchecked
# (mode 1: the bytes may wait in the slot), then returns to the exit stub,
# whose end closes the slot. Raw code: the name and the bytes are found
# through EBX, the code area's start.
        .include "t01api.inc"
        .text
start:
        movl    %eax, %ebp              # the count; EAX takes each call's result
        leal    (name - start)(%ebx), %ecx
        xorl    %edi, %edi
        t01_fopen ecx, 4, write
1:      testl   %ebp, %ebp
        jz      2f
        t01_fwrite 4, ecx, 16, count=eax
        decl    %ebp
        jmp     1b
2:      ret
name:   .asciz  "/dev/stdout"
        .ascii  "0123"                  # 16 bytes from `name` on
