# Runs under t01run once packed: code in two sections calling each other,
# text in data reached through relocated words in code and in data, and
# an end with status 42. The output is checked by t01pack_test.cpp.
        .include "t01api.inc"
        .text
        .globl _start
_start:
        movl $greeting, %eax            # code word relocated against data
        t01_print_at eax
        call in_other_section           # PC-relative across sections
        movl $table, %ebx
        movl (%ebx), %ecx               # a data word relocated against code
        call *%ecx
        movl 4(%ebx), %eax              # a data word relocated against data
        t01_print_at eax
        incl counter                    # .bss
        incl counter
        cmpl $2, counter
        jne 1f
        t01_print "bss counted\n"
1:      t01_exit 42

by_pointer:
        t01_print "called through a data word\n"
        ret

        .section .text.other, "ax"
        .balign 16
in_other_section:
        t01_print "in another section\n"
        ret

        .data
greeting:
        .asciz "hello from data\n"
        .balign 4
table:  .long by_pointer
        .long second
second: .asciz "a pointer in data\n"

        .bss
counter: .long 0
        .section .note.GNU-stack, "", @progbits
