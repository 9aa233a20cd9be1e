# The start-up object of C applications: the image's entry.
#
# At the entry ESI holds the runtime's launch record, whose first word is
# the API entry, and ESP the top of the stack with the address of the
# runtime's exit stub on it. C code keeps ESI for itself, so the record's
# address is saved here once and every call of the kit's library reloads
# ESI from this copy. The stack is aligned to 16 bytes for the C code, as
# gcc assumes at every call, and t01__start (start_main.c) never returns:
# it defines the option table, reads the command line, runs main and ends
# the program with main's status.
        .text
        .globl _start
_start:
        movl %esi, t01_launch
        xorl %ebp, %ebp                 # the outermost frame
        andl $-16, %esp
        call t01__start
        hlt                             # not reached

        .data
        .globl t01_launch
        .balign 4
t01_launch:
        .long 0
