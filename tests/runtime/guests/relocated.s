# A directive-form image with a data block and relocations of both kinds,
# as t01pack lays it out: code that reaches the data through relocated
# words, and data that holds addresses of code and of data. Writes "go"
# first, then ends with 9 when every word reads back, else with the number
# of the failing check.
        .include "guest.inc"
        GUEST_START
        movl    $go, %edx               # a code word relocated to the data
        API     5, 3, 2                 # legacy text: terminated bytes at EDX
        movl    table, %edx             # the data word relocated to the code
        call    *%edx
        CHECK_EQ %eax, $7, 1
        movl    table + 4, %edx         # the data word relocated to the data
        movl    (%edx), %eax
        CHECK_EQ %eax, $42, 2
        movl    $9, %eax
        EXIT_EAX
fn:     movl    $7, %eax
        ret

        .data
go:     .asciz  "go"
        .balign 4
table:  .long   fn, value
value:  .long   42
