# What an API call keeps and where it returns: every register but the ones
# a service writes, ESP, the caller's direction flag (set or clear), a
# stream at EDI (the call returns directly behind the CALL, EDI kept) and a
# run of two services in one call. Ends with the status AH (0x56).
        .include "guest.inc"
        GUEST_START
        movl    %esp, (esp_save - code_start)(%ebx)
        pushl   %ebx
        movl    $0x11111111, %eax
        movl    $0x22222222, %ecx
        movl    $0x33333333, %edx
        movl    $0x44444444, %ebx
        movl    $0x55555555, %ebp
        xorl    %edi, %edi
        API     0
        CHECK_EQ %eax, $0x11111111, 1
        CHECK_EQ %ecx, $0x22222222, 2
        CHECK_EQ %edx, $0x33333333, 3
        CHECK_EQ %ebx, $0x44444444, 4
        CHECK_EQ %ebp, $0x55555555, 5
        CHECK_EQ %edi, $0, 6
        popl    %ebx
        CHECK_EQ (esp_save - code_start)(%ebx), %esp, 7

        std                                     # the caller's DF comes back set
        API     0
        pushfl
        popl    %eax
        cld
        testl   $0x400, %eax
        jnz     1f
        movl    $8, %eax
        EXIT_EAX
1:      API     0                               # and clear
        pushfl
        popl    %eax
        testl   $0x400, %eax
        jz      2f
        movl    $9, %eax
        EXIT_EAX

2:      CODE_ADDR elsewhere, %edi               # stream at EDI: a run writing x, y
        call    *(%esi)
        CODE_ADDR elsewhere, %eax
        CHECK_EQ %edi, %eax, 10
        xorl    %edi, %edi
        API     3, 5, 4, 0, 5, 1, 0xc, 6, 1, 5, 4, 0, 5, 1, 0xc, 6, 2, 3   # a, b
        movl    $0x12345678, %eax
        API     4, 3, 6, 0xb, 0xc               # status AH
        movl    $11, %eax
        EXIT_EAX

esp_save:
        .long   0
elsewhere:
        t01_stream
        t01_nib 3, 5, 4, 0, 5, 1, 0xc, 7, 8, 5, 4, 0, 5, 1, 0xc, 7, 9, 3
        t01_end
