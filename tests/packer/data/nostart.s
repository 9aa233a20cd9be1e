# Code without a _start: it runs from its first byte.
        .text
        nop
        nop
main:   ret
        .section .note.GNU-stack, "", @progbits
