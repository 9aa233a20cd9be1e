# banner: a small application for t01run.
#
# Writes a title in colour (on a terminal; redirected output gets the text
# alone), counts from 1 to 9 with the digit taken from a register, and ends
# with status 0. Every runtime call is `call *(%esi)` with its parameter
# stream behind it, written with the macros of sdk/t01api.inc.
        .include "t01api.inc"

        .text
        # The image header: TOMBOL01 magic, the simple form (directive count
        # 0) with flags 4: the code below as it stands, no jump conversion.
        .byte   0x54, 0x01, 0x04

start:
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
        t01_print "\nHello from i386 code running inside t01run.\nCounting:"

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
