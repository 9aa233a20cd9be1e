# Writes "abc" and returns from its entry routine to the exit stub; built
# with and without the newline at exit.
        .include "guest.inc"
        .text
        .ifdef NO_NEWLINE
        T01_SIMPLE 6
        .else
        T01_SIMPLE 4
        .endif
        API     5, 4, 0, 5, 3, 0xc, 6, 1, 0xc, 6, 2, 0xc, 6, 3
        ret
