# Position-independent code for the simple form: calls and jumps inside
# the code only, entered at its first byte.
        .text
        .globl _start, back
_start:
        call 1f
1:      pop %eax
        jmp 2f
        .fill 6, 1, 0x90
2:      call back                       # a global: PC-relative, resolved
        ret
back:   ret
        .section .note.GNU-stack, "", @progbits
