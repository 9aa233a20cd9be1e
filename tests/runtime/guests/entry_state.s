# The machine state at the application's first instruction: every register,
# the launch record, the stack words, the exit stub and the zeroed start of
# guest memory. Exits with the number of the first check that fails, or
# returns to the exit stub (status 0) when all hold.
        .include "guest.inc"
# Packed in the simple form with EAX 42 and ECX 0x123.
        GUEST_START
        CHECK_EQ -4(%esp), %ebx, 15              # the entry word the launch took
        pushfl
        popl    %ebp
        testl   $0x400, %ebp                     # direction flag clear
        jz      1f
        movl    $1, %eax
        EXIT_EAX
1:      xorl    %ebp, %ebp
        pushl   %edi
        popl    %ebp
        CHECK_EQ %ebp, $0, 2                     # EDI
        CHECK_EQ %eax, $42, 3
        CHECK_EQ %ecx, $0x123, 4
        call    2f                               # EBX: the code's own start
2:      popl    %ebp
        subl    $(2b - code_start), %ebp
        CHECK_EQ %ebp, %ebx, 5
        movl    %edx, %ebp                       # EDX - ESP = 0x200000 - 0xfff90
        subl    %esp, %ebp
        CHECK_EQ %ebp, $0x100070, 6
        CHECK_EQ 4(%esi), $42, 7                 # the record, in PUSHAD order
        CHECK_EQ 8(%esi), $0x123, 8
        CHECK_EQ 12(%esi), %edx, 9
        CHECK_EQ 16(%esi), %ebx, 10
        CHECK_EQ 20(%esi), %esp, 11
        CHECK_EQ 24(%esi), $0, 12
        CHECK_EQ 28(%esi), %esi, 13
        CHECK_EQ 32(%esi), $0, 14
        movl    (%esp), %ebp                     # the exit stub's bytes
        movl    (%ebp), %edi
        andl    $0xffffff, %edi
        CHECK_EQ %edi, $0xe8ff31, 16             # xor edi, edi; call
        CHECK_EQ 7(%ebp), $0x90909040, 17        # service 4, code 0
        movl    3(%ebp), %edi                    # the CALL goes to the API entry
        leal    7(%ebp, %edi), %edi
        CHECK_EQ (%esi), %edi, 18
        xorl    %edi, %edi
        movl    %esp, %ebp                       # guest memory starts 0xfff90 below ESP
        subl    $0xfff90, %ebp
        CHECK_EQ (%ebp), $0, 19
        CHECK_EQ 28(%ebp), $0, 20
        xorl    %ebp, %ebp
        ret
