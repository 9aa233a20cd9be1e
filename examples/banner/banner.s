# banner: a small application for t01run.
#
# Writes a title in colour (on a terminal; redirected output gets the text
# alone), a line kept in the data section, counts from 1 to 9 with the digit
# taken from a register, and ends with status 0. Every runtime call is
# `call *(%esi)` with its parameter stream behind it, written with the
# macros of sdk/t01api.inc. t01pack makes the image: the code, the data and
# the relocation of the data's address below.
        .include "t01api.inc"

        .text
        .globl  _start
_start:
        # Console control (extension service 12): yellow on dark blue.
        t01_call
        t01_num 0xffffff
        t01_num 12
        t01_num 2
        t01_num 6
        t01_num 9
        t01_num 0
        t01_end
        t01_print " t01run example "

        # Light grey on black again: the runtime leaves colours as they are.
        t01_call
        t01_num 0xffffff
        t01_num 12
        t01_num 2
        t01_num 15
        t01_num 0
        t01_num 0
        t01_end
        t01_print "\n"
        movl    $hello, %edx
        t01_print_at edx
        t01_print "Counting:"

        movl    $1, %ebp
1:      leal    '0'(%ebp), %eax
        # Text output of two characters: a blank and AL.
        t01_call
        t01_num 5
        t01_nib 4
        t01_num 0
        t01_nib 5
        t01_unum 2
        t01_num ' '
        t01_reg al
        t01_end
        incl    %ebp
        cmpl    $9, %ebp
        jbe     1b

        t01_print "\n"
        t01_exit 0

        .data
hello:
        .asciz  "Hello from i386 code running inside t01run.\n"
