# Writes "abc" and returns from its entry routine to the exit stub; packed
# with and without the newline at exit.
        .include "guest.inc"
        GUEST_START
        API     5, 4, 0, 5, 3, 0xc, 6, 1, 0xc, 6, 2, 0xc, 6, 3
        ret
