# A fixed sequence of calls for the trace: text, a file written by name and
# closed, two services in one call, and the end with a status.
        .include "guest.inc"
        GUEST_START
        t01_print "hi\n"
        call    open_and_close
        xorl    %edi, %edi
        t01_call
        t01_num 3               # a run of two services
        t01_num 0xffffff
        t01_num 9
        t01_num 1
        t01_num 2
        t01_num 3
        t01_num 0xffffff
        t01_num 9
        t01_num 4
        t01_num 5
        t01_num 600
        t01_num 3
        t01_end
        t01_exit 7

        .globl  open_and_close
open_and_close:
        t01_fopen name, 5, write
        t01_fclose 5
        ret

        .data
name:   .asciz  "trace_out.txt"
        .section .text.startup, "ax"
        .globl  startup_code
startup_code:
        ret
