# The start-up object of C applications: the image's entry.
#
# At the entry ESI holds the runtime's launch record, whose first word is
# the API entry, and ESP the top of the stack with the address of the
# runtime's exit stub on it. C code keeps ESI for itself, so the record's
# address is saved here once and every call of the kit's library reloads
# ESI from this copy. The stack is aligned to 16 bytes for the C code, as
# gcc assumes at every call. t01__start (start_main.c) defines the option
# table, builds argv and runs the constructors; main is called from here,
# and its value goes to exit, which does not return.
#
# This is the outermost frame: its return address is marked undefined in
# the call frame information, so a debugger's backtrace ends here, behind
# main, instead of running on into the runtime's stack. The information
# goes to .debug_frame, which a debugger reads from this object and which
# the image does not hold.
        .cfi_sections .debug_frame
        .text
        .globl _start
        .type _start, @function
_start:
        .cfi_startproc
        .cfi_undefined %eip
        movl %esi, t01_launch
        xorl %ebp, %ebp                 # the outermost frame
        andl $-16, %esp
        subl $16, %esp                  # the calls' arguments; argc at 12(%esp)
        leal 12(%esp), %eax
        movl %eax, (%esp)
        call t01__start                 # argv, and argc stored
        movl 12(%esp), %ecx
        movl %ecx, (%esp)
        movl %eax, 4(%esp)
        call main
        movl %eax, (%esp)
        call exit
        hlt                             # not reached
        .cfi_endproc
        .size _start, . - _start

        .data
        .globl t01_launch
        .balign 4
t01_launch:
        .long 0
