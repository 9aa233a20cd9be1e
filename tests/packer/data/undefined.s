# References that nothing defines, reported all at once with link_main.o and
# liblink.a (t01pack_test.cpp): two names here, each referred to twice and
# one of them from data too, a name link_main.o misses as well, and
# `unused`, whose archive member refers to a name nothing defines.
        .text
        .globl refer
refer:  call zeta
        call alpha
        call zeta
        call greet
        call unused
        ret
        .data
        .long alpha
        .section .note.GNU-stack, "", @progbits
