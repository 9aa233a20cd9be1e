# The runtime extensions, each scenario chosen by a symbol at assembly:
#   (none)      prints what the query, the terminal test, the console size,
#               the memory and the clocks answer, one line each
#   WRITE       bytes unchanged to both streams, in order with func5, and
#               the refused operands; the output's last byte is "d"
#   WRITE_ERR   a line on standard output, then a byte on standard error
#   READ        copies standard input to standard output in reads of 3
#               bytes, then prints the reads' count and the refusals
#   ALLOC_BIG   allocates 300 MiB and prints the address's being 0 or not
#   FILES       opens, reads, seeks and writes the files of the folder it
#               runs in (the test lays them out), printing every answer
#   FILES_RO    opens ro/new for writing, on a read-only file system
#   READ_HUGE   reads data.txt with the largest length a call can give,
#               into its own memory and into memory it allocated, and
#               standard input so into its own memory, printing each count
        .include "probe.inc"
        .irp scenario, WRITE, WRITE_ERR, READ, ALLOC_BIG, FILES, FILES_RO, READ_HUGE
        .ifndef \scenario
        .set    \scenario, 0
        .endif
        .endr

# An open's answer, printed behind a blank.
.macro OPEN name, mode
        t01_rtx_open \name, \mode, eax
        PUT_VALUE " "
.endm

# A seek's answer, printed behind a blank.
.macro SEEK slot, offset, whence
        t01_rtx_seek \slot, \offset, \whence, eax
        PUT_VALUE " "
.endm

# Up to n bytes of the slot, printed in brackets behind a blank.
.macro READ_SHOW slot, n
        leal    file_area(%ebp), %ebx
        t01_fread \slot, ebx, \n, count=eax
        t01_print " ["
        t01_rtx_write 1, ebx, eax, eax
        t01_print "]"
.endm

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
.elseif FILES
        # Opens that fail: no such file, a folder (read and write), a
        # file taken for a folder, a mode that is none.
        OPEN    missing, read
        OPEN    dir, read
        OPEN    dir, write
        OPEN    file_as_dir, read
        OPEN    data, 9
        t01_print "\n"
        # data.txt in slot 4: reads and seeks.
        OPEN    data, read
        READ_SHOW 4, 3
        SEEK    4, 5, 0
        READ_SHOW 4, 2
        movl    $-1, %ecx                   # -1 is the register marker as a number
        SEEK    4, ecx, 2
        READ_SHOW 4, 5
        SEEK    4, 0, 1
        SEEK    4, -20, 1
        SEEK    4, 0, 3
        t01_print "\n"
        # packed.cmp in slot 5 holds its unpacked content.
        OPEN    packed, read
        SEEK    5, 0, 2
        SEEK    5, 9, 0
        READ_SHOW 5, 6
        SEEK    5, 100, 0
        READ_SHOW 5, 6
        t01_print "\n"
        # new.txt written, a byte overwritten, then appended to.
        OPEN    new, write
        t01_fwrite 6, abc, 3
        SEEK    6, 1, 0
        t01_fwrite 6, letter_x, 1
        t01_fclose 6
        OPEN    new, append
        t01_fwrite 6, def, 3
        t01_fclose 6
        # Slots that are not open, and a pipe.
        SEEK    3, 0, 0
        SEEK    7, 0, 0
        OPEN    stdin_name, read
        SEEK    eax, 0, 0
        t01_print "\n"
        # Every slot taken: the first open that fails.
        xorl    %ecx, %ecx
1:      t01_rtx_open data, read, eax
        incl    %ecx
        testl   %eax, %eax
        jns     1b
        PUT_VALUE ""
        movl    %ecx, %eax
        PUT_VALUE " after "
        t01_print "\n"
        ret
.elseif FILES_RO
        OPEN    read_only, write
        t01_print "\n"
        ret
.elseif READ_HUGE
        OPEN    data, read
        leal    file_area(%ebp), %ebx
        t01_fread 4, ebx, 0x7fffffff, count=eax
        PUT_VALUE " "
        SEEK    4, 0, 0
        t01_rtx_alloc 100, ebx
        t01_fread 4, ebx, 0x7fffffff, count=eax
        PUT_VALUE " "
        leal    file_area(%ebp), %ebx
        t01_rtx_read ebx, 0x7fffffff, eax
        PUT_VALUE " "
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
missing: .asciz "missing"
dir:    .asciz "dir"
file_as_dir: .asciz "data.txt/x"
data:   .asciz "data.txt"
packed: .asciz "packed.cmp"
new:    .asciz "new.txt"
stdin_name: .asciz "/dev/stdin"
read_only: .asciz "ro/new"
abc:    .ascii "abc"
def:    .ascii "def"
letter_x: .ascii "X"
