# The second object of the link test (see link_main.s).
        .include "t01api.inc"
        .text
        .globl greet
greet:
        t01_print "greet from another object\n"
        incl shared_count
        ret

        .comm shared_count, 8, 8

        .data
        .globl label_text
label_text:
        .asciz "strong text\n"
