# The simple form with the call prefix: the code begins with the stream
# that the loader's call *(%esi) in front of it reads. Position-
# independent; EAX holds the start value given to t01pack.
        .include "t01api.inc"
        .text
        .globl _start
_start: t01_stream
        t01_num 5
        t01_nib 4
        t01_num 0
        t01_block 1, 1, 0, intro=0
        t01_raw
        .asciz "started by the prefix\n"
        t01_end
        cmpl $5, %eax
        jne 1f
        t01_print "EAX was 5\n"
1:      ret                             # to the runtime's exit: status 0
        .section .note.GNU-stack, "", @progbits
