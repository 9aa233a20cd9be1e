# Faults in each way the fault report names, one per build of this source
# (DEFSYMS): a null write, a write into the guard page behind the code
# area, ud2, a divide by zero, int3, a stack that overflows into the guard
# page below guest memory, a bad pointer passed to a service, and jumps to
# the wild address 0x1234: a jmp, a call through a register and one through
# a word in memory, and a ret. Each first writes "go" (the last API call
# the report names), then calls the function that faults, so the report's
# symbols have a caller to show.
        .include "guest.inc"
        GUEST_START
        t01_print "go"
        call    fault
        t01_exit 0

        .globl  fault
fault:
        nop
.ifdef NULL_WRITE
        movl    $0, %eax
        movl    $7, (%eax)
.endif
.ifdef CODE_GUARD
        leal    0x100000(%ebx), %eax    # the first byte behind the code area
        movl    $7, (%eax)
.endif
.ifdef UD2
        ud2
.endif
.ifdef DIVIDE
        xorl    %ecx, %ecx
        movl    $1, %eax
        cltd
        idivl   %ecx
.endif
.ifdef INT3
        int3
.endif
.ifdef STACK_OVERFLOW
        call    recurse
.endif
.ifdef BAD_POINTER
        movl    $16, %ecx
        t01_fopen ecx, 5                # the name lies at address 16
.endif
.ifdef JMP_WILD
        movl    $0x1234, %eax
        jmp     *%eax
.endif
.ifdef CALL_WILD
        movl    $0x1234, %eax
        call    *%eax
.endif
.ifdef CALL_WILD_MEMORY
        call    *wild
        .data
wild:   .long   0x1234
        .text
.endif
.ifdef RET_WILD
        pushl   $0x1234
        ret
.endif
        ret

        .globl  recurse
recurse:
        pushl   %eax
        call    recurse
        ret
