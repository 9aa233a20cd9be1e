# The file-open benchmark's guest: EAX opens of open_loop.txt in the current
# folder for reading in slot 4, each closed again (junk_fopen, then
# junk_fclose), then the return to the exit stub. Raw code: the name is
# found through EBX, the code area's start.
        .include "t01api.inc"
        .text
start:
        movl    %eax, %ebp              # the count
        leal    (name - start)(%ebx), %ecx
        xorl    %edi, %edi
1:      testl   %ebp, %ebp
        jz      2f
        t01_fopen ecx, 4
        t01_fclose 4
        decl    %ebp
        jmp     1b
2:      ret
name:   .asciz  "open_loop.txt"
