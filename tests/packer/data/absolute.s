# Code that holds its own absolute address: fine for the directive form,
# impossible in the simple form, which has no relocations.
        .text
        .globl _start
_start: mov $_start, %eax
        ret
        .section .note.GNU-stack, "", @progbits
