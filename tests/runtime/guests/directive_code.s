# Code for a directive-form image that the test lays out around it: one
# code block, one data block of two words (the code offset of fn, and 42),
# relocations into both. Exits with 9 when the data reads back through the
# relocated words, fn is reached through the data and through a converted
# near call; else with the number of the failing check. The last two words
# are no code: the offsets of the two words that the code's relocations
# patch.
        .include "guest.inc"
        GUEST_START
        .byte   0xa1                    # movl data+4, %eax
r1:     .long   4
        CHECK_EQ %eax, $42, 1
        .byte   0x8b, 0x15              # movl data+0, %edx
r2:     .long   0
        call    *%edx
        CHECK_EQ %eax, $7, 2
        xorl    %eax, %eax
        call    fn                      # E8: stored absolute, run relative
        CHECK_EQ %eax, $7, 3
        movl    $9, %eax
        EXIT_EAX
fn:     movl    $7, %eax
        ret
        .long   r1 - code_start, r2 - code_start
