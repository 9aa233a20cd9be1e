# Text output in its current form (mode and count written) and its legacy
# forms (the count and the characters come from a value block), then the
# return to the exit stub, which ends the unfinished line.
        .include "guest.inc"
        .text
        T01_SIMPLE
        API     5, 4, 0, 5, 3, 0xc, 6, 1, 0xc, 6, 2, 0xc, 6, 3   # "abc", count 3
        API     5, 4, 0, 5, 0                                   # count 0
        CODE_ADDR hello, %edx
        API     5, 3, 2                  # legacy: terminated bytes elsewhere, at EDX
        API     5, 0, 3                  # legacy: three bytes here, counted
        .ascii  "xyz"
        API     5, 1                     # legacy: bytes here up to a 0
        .asciz  "ok"
        ret
hello:
        .asciz  "hi!"
