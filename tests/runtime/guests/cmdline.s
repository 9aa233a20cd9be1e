# The command line as an application sees it, for one option table per
# build (the DEFSYMS of the image):
#   (none)         the default table: every argument positional
#   TABLE_EXAMPLE  in (required), out (optional), switch v (optional)
#   TABLE_EMPTY    a table of no entries
#   TABLE_NOPOS    no positional entries: in, number n, repeatable text t
#   TABLE_REPEAT   text mode (required, line break behind), repeatable in
#                  taking every positional argument, out (required)
#   TABLE_BADUSAGE a switch whose usage text holds the byte 0x80
#   USAGE_QUERY    asks for the usage text (query 63) after the definition
#   DEFINE_TWICE   a query, then a definition of just the marker: only the
#                  usage text, and the code goes on right behind the marker
#   USAGE_MARKER   behind its table's definition, the usage text by a
#                  definition of just the marker, then status 2
# Prints the command line, then each entry's arguments (see probe.inc).
        .include "probe.inc"
        PROBE_START

        .ifndef TABLE_EXAMPLE
        .ifndef TABLE_EMPTY
        .ifndef TABLE_NOPOS
        .ifndef TABLE_REPEAT
        .ifndef TABLE_BADUSAGE
        .ifndef DEFINE_TWICE
        .set DEFAULT_TABLE, 1
        .endif
        .endif
        .endif
        .endif
        .endif
        .endif

        .ifdef DEFINE_TWICE
        PROBE_CMDLINE
        t01_call
        t01_num 6
        t01_nib 5               # the marker alone
        t01_end
        t01_print "defined\n"
        .endif

        .ifdef TABLE_EXAMPLE
        t01_call
        t01_num 6
        t01_nib 5               # definition
        t01_num 0               # first positional entry
        t01_num 8               # in, required
        t01_num 13              # out, optional
        t01_num 1               # v, optional:
        t01_num 0               #   a name of 1 byte
        t01_raw
        .ascii  "v"
        t01_num 2               #   switch
        t01_num 10
        t01_raw
        .ascii  " (verbose)"
        t01_num 4
        t01_end
        t01_print "defined\n"
        .endif

        .ifdef TABLE_EMPTY
        t01_call
        t01_num 6
        t01_nib 5
        t01_num 0
        t01_num 4
        t01_end
        .endif

        .ifdef TABLE_NOPOS
        t01_call
        t01_num 6
        t01_nib 5
        t01_nib 5               # no positional entries
        t01_num 9               # in, optional
        t01_num 1               # n, optional number
        t01_num 0
        t01_raw
        .ascii  "n"
        t01_num 1
        t01_num 5
        t01_raw
        .ascii  "count"
        t01_num 3               # t, optional and repeatable text
        t01_num 0
        t01_raw
        .ascii  "t"
        t01_num 3
        t01_num 4
        t01_raw
        .ascii  "text"
        t01_num 4
        t01_end
        .endif

        .ifdef TABLE_REPEAT
        t01_call
        t01_num 6
        t01_nib 5
        t01_num 1               # positional from entry 1
        t01_num 0               # mode, required text
        t01_num 3
        t01_raw
        .ascii  "mode"
        t01_num 3
        t01_num 6
        t01_raw
        .ascii  "\001-name"
        t01_num 7               # line break
        t01_num 11              # in, optional and repeatable
        t01_num 12              # out, required
        t01_num 4
        t01_end
        .endif

        .ifdef TABLE_BADUSAGE
        t01_call
        t01_num 6
        t01_nib 5
        t01_num 0
        t01_num 1
        t01_num 0
        t01_raw
        .ascii  "x"
        t01_num 2
        t01_num 2
        t01_raw
        .byte   'a', 0x80
        t01_num 4
        t01_end
        .endif

        .ifdef USAGE_QUERY
        t01_call
        t01_num 6
        t01_unum 63
        t01_end
        .endif

        .ifdef USAGE_MARKER
        t01_call
        t01_num 6
        t01_nib 5               # the marker alone: the table is fixed
        t01_end
        movl    $2, %eax        # right behind the marker's byte
        EXIT_EAX
        .endif

        PROBE_CMDLINE
        .ifdef DEFINE_TWICE
        PROBE_ENTRY 0
        PROBE_ENTRY 1, rep=1
        .else
        .ifdef TABLE_EXAMPLE
        PROBE_ENTRY 0
        PROBE_ENTRY 1
        PROBE_ENTRY 2
        .endif
        .endif
        .ifdef TABLE_NOPOS
        PROBE_ENTRY 0
        PROBE_ENTRY 1
        PROBE_ENTRY 2, rep=1
        # The number n (7 and 64 stand for "not written"), then t's first
        # two arguments copied with n as the size limit, terminated and
        # counted.
        movl    $7, %ecx
        movl    $64, %eax
        t01_call
        t01_num 6
        t01_unum 1
        t01_dest ecx
        t01_dest eax
        t01_end
        movl    %eax, %edx
        PUT_VALUE "n="
        movl    %ecx, %eax
        PUT_VALUE " given="
        xorl    %ebx, %ebx
1:      movb    $0, (%ebp)
        movl    $7, %ecx
        t01_call
        t01_num 6
        t01_unum 2
        t01_ptr ebx
        t01_dest ecx
        t01_num 3
        t01_reg edx
        t01_ptr ebp
        t01_end
        movl    %ecx, %eax
        PUT_VALUE " t:"
        t01_print "="
        t01_print_at ebp
        incl    %ebx
        cmpl    $2, %ebx
        jb      1b
        movl    $99, %eax
        xorl    %ebx, %ebx
        t01_call
        t01_num 6
        t01_unum 2
        t01_ptr ebx
        t01_dest ecx
        t01_num 2
        t01_reg edx
        t01_dest eax
        t01_ptr ebp
        t01_end
        PUT_VALUE " counted:"
        t01_print "\n"
        .endif
        .ifdef TABLE_REPEAT
        PROBE_ENTRY 0
        PROBE_ENTRY 1, rep=1
        PROBE_ENTRY 2
        .endif
        .ifdef DEFAULT_TABLE
        PROBE_ENTRY 0
        PROBE_ENTRY 1, rep=1
        # The value query on the arguments entry for k = 0..3 (presence,
        # then the copy), on the command-line entry (counted), and
        # kt01_getcmdlin counted.
        xorl    %ebx, %ebx
1:      movb    $0, (%ebp)
        movl    $7, %ecx
        t01_call
        t01_num 6
        t01_unum 1
        t01_ptr ebx
        t01_dest ecx
        t01_num 3
        t01_num 0x20000
        t01_ptr ebp
        t01_end
        movl    %ebx, %eax
        PUT_VALUE " "
        movl    %ecx, %eax
        PUT_VALUE ":"
        t01_print "="
        t01_print_at ebp
        incl    %ebx
        cmpl    $4, %ebx
        jb      1b
        movl    $-1, %eax
        t01_call
        t01_num 6
        t01_unum 0
        t01_num 2
        t01_num 0x20000
        t01_dest eax
        t01_ptr ebp
        t01_end
        PUT_VALUE " cmdline:"
        movl    $-1, %edx
        t01_call
        t01_num 0xffffff
        t01_num 1
        t01_num 0
        t01_num 2
        t01_given 1
        t01_num 0x20000
        t01_resreg edx
        t01_ptr ebp
        t01_end
        movl    %edx, %eax
        PUT_VALUE " getcmdlin:"
        t01_print "\n"
        .endif
        ret
