# Text output in its current form (mode and count written) and its legacy
# forms (the count and the characters come from a value block), then the
# return to the exit stub, which ends the unfinished line.
        .include "guest.inc"
        GUEST_START
        API     5, 4, 0, 5, 3, 0xc, 6, 1, 0xc, 6, 2, 0xc, 6, 3   # "abc", count 3
        API     5, 4, 0, 5, 0                                   # count 0
        movl    $hello, %edx         # a relocated word: the data's address
        API     5, 3, 2                  # legacy: terminated bytes elsewhere, at EDX
        t01_call                         # legacy: three bytes here, counted
        t01_nib 5, 0, 3
        t01_raw
        .ascii  "xyz"
        t01_end
        t01_call                         # legacy: bytes here up to a 0
        t01_nib 5, 1
        t01_raw
        .asciz  "ok"
        t01_end
        ret

        .data
hello:
        .asciz  "hi!"
