# Code unpacked and run by the data guest: a near call to a routine of its
# own (the operand that the jump filter rewrites) and a return of 42.
        .text
        call    1f
        addl    $1, %eax
        ret
        nop
1:      movl    $41, %eax
        ret
