# The runtime extensions, each scenario chosen by a symbol at assembly:
#   (none)      prints what the query, the terminal test, the console size,
#               the memory and the clocks answer, one line each
#   WRITE       bytes unchanged to both streams, in order with func5, and
#               the refused operands; the output's last byte is "d"
#   WRITE_ERR   a line on standard output, then a byte on standard error
#   READ        copies standard input to standard output in reads of 3
#               bytes, then prints the reads' count and the refusals
#   ALLOC_BIG   allocates 300 MiB and prints the address's being 0 or not
        .include "probe.inc"
        .irp scenario, WRITE, WRITE_ERR, READ, ALLOC_BIG
        .ifndef \scenario
        .set    \scenario, 0
        .endif
        .endr

        PROBE_START
.if WRITE
        t01_rtx_write 1, cafe, 6, eax           # "caf\xc3\xa9 "
        t01_rtx_write 2, oops, 5, ecx           # "err\xff\n"
        PUT_VALUE "["
        movl    %ecx, %eax
        PUT_VALUE " "
        t01_print "] A"
        t01_rtx_write 1, letter_b, 1, eax
        t01_print "C\n"
        t01_rtx_write 3, letter_b, 1, eax       # no such stream
        call    put_decimal
        movl    $-1, %ecx
        t01_rtx_write 1, letter_b, ecx, eax     # a length below 0
        PUT_VALUE " "
        t01_rtx_write 1, end_text, 0, eax       # nothing
        PUT_VALUE " "
        t01_rtx_write 1, end_text, 4, eax       # " end": no newline behind it
        ret
.elseif WRITE_ERR
        t01_print "out\n"
        t01_rtx_write 2, oops, 3, eax
        ret
.elseif READ
        xorl    %ecx, %ecx                      # reads made
1:      incl    %ecx
        pushl   %ecx
        leal    file_area(%ebp), %ebx
        t01_rtx_read ebx, 3, edx
        popl    %ecx
        testl   %edx, %edx
        jle     2f
        t01_rtx_write 1, ebx, edx, eax
        jmp     1b
2:      movl    %edx, %eax
        PUT_VALUE "|"
        movl    %ecx, %eax
        PUT_VALUE " reads "
        leal    file_area(%ebp), %ebx
        t01__ext 0x102                          # stream 1 is no input
        t01_num 1
        t01_num 3
        t01_resreg eax
        t01_ptr ebx
        t01_end
        PUT_VALUE " "
        movl    $-5, %ecx
        t01_rtx_read ebx, ecx, eax              # a length below 0
        PUT_VALUE " "
        t01_print "\n"
        ret
.elseif ALLOC_BIG
        t01_rtx_alloc 300*1024*1024, eax
        testl   %eax, %eax
        setne   %al
        movzbl  %al, %eax
        PUT_VALUE "big "
        t01_print "\n"
        ret
.else
        # The query: words 0, 1 and 8 (behind the block).
        t01_rtx_query 0, eax
        PUT_VALUE "query "
        t01_rtx_query 1, eax
        PUT_VALUE " "
        t01_rtx_query 8, eax
        PUT_VALUE " "
        # Terminals: streams 0, 1, 2 and 7.
        t01_print "\nisatty"
        .irp s, 0, 1, 2, 7
        t01_rtx_isatty \s, eax
        PUT_VALUE " "
        .endr
        t01_rtx_console_size eax, ecx
        PUT_VALUE "\nsize "
        movl    %ecx, %eax
        PUT_VALUE " "
        # Memory: 100 bytes, 16-byte aligned and zeroed, then -1 bytes.
        t01_rtx_alloc 100, ebx
        xorl    %eax, %eax
        testl   %ebx, %ebx
        jz      1f
        testl   $15, %ebx
        jnz     1f
        movl    $100, %ecx
2:      cmpb    $0, -1(%ebx,%ecx)
        jne     1f
        loop    2b
        movl    $1, %eax
1:      PUT_VALUE "\nalloc "
        movl    $-1, %ecx
        t01_rtx_alloc ecx, eax
        PUT_VALUE " "
        # Clocks: the monotonic one does not go back; the calendar's
        # seconds are junk_time's (or the second after); clock 3 is none.
        t01_rtx_clock 0, ebx, ecx
        t01_rtx_clock 0, eax, edx
        subl    %ebx, %eax
        sbbl    %ecx, %edx
        notl    %edx
        shrl    $31, %edx                       # 1 when the difference is not negative
        movl    %edx, %eax
        PUT_VALUE "\nclock "
        t01_time ebx
        t01_rtx_clock 1, eax, edx
        movl    $1000000, %ecx
        divl    %ecx
        subl    %ebx, %eax
        cmpl    $1, %eax
        setbe   %al
        movzbl  %al, %eax
        PUT_VALUE " "
        t01_rtx_clock 2, eax, edx
        orl     %edx, %eax
        notl    %eax
        testl   %eax, %eax
        setnz   %al
        movzbl  %al, %eax
        PUT_VALUE " "
        t01_rtx_clock 3, eax, edx
        PUT_VALUE " "
        movl    %edx, %eax
        PUT_VALUE " "
        t01_print "\n"
        ret
.endif

        .data
cafe:   .ascii  "caf\xc3\xa9 "
oops:   .ascii  "err\xff\n"
letter_b: .ascii "B"
end_text: .ascii " end"
