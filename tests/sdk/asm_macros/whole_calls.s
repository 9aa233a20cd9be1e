# An application written with the whole-call macros of t01api.inc alone,
# one or more calls of every service, each printing what it got back:
#   data.txt out:copy.txt n:2k+1 v t:one "t:two words"
# reads data.txt in pieces and copies them to copy.txt, writes made.txt
# and reads it back, unpacks the container it carries (this file, packed
# by t01pack) into unpacked.txt, converts a jump, and ends with status 7
# after two keys from standard input. The switch u asks for the usage
# text instead (status 1); d defines a second table, which prints the
# usage text, and goes on (status 3).
        .include "t01api.inc"

.macro PUT label
        t01_print "\label"
        call    put_decimal
.endm

        .text
        .globl  _start
_start:
        t01_options first=0
        t01_option_in optional=1                        # 0
        t01_option_out optional=1                       # 1
        t01_option n, number, "\001=count", optional=1  # 2
        t01_option_break
        t01_option v, switch, " (verbose)", optional=1  # 3
        t01_option t, text, "\001-text", optional=1, repeat=1   # 4
        t01_option c, cmdline, "", optional=1           # 5
        t01_option a, args, "", optional=1, repeat=1    # 6
        t01_option u, switch, "", optional=1            # 7
        t01_option d, switch, "", optional=1            # 8
        t01_options_end

        t01_arg_switch 7, given=eax
        testl   %eax, %eax
        jz      1f
        t01_usage
1:      t01_arg_switch 8, given=eax
        testl   %eax, %eax
        jz      1f
        # A second table: the first is fixed, so only the usage text.
        t01_options first=none
        t01_option x, switch
        t01_options_end
        t01_print "went on\n"
        t01_exit 3
1:
        # ---- the command line
        t01_arg_count 4, eax
        PUT     "t count="
        movl    $-5, %ecx
        t01_arg_number 2, ecx, given=edx
        movl    %ecx, %eax
        PUT     " n="
        movl    %edx, %eax
        PUT     " given="
        t01_arg_switch 3, given=eax
        PUT     " v="
        t01_print "\n"

        xorl    %ebx, %ebx
2:      movb    $0, buffer
        t01_arg_text 4, buffer, 64, given=edx, k=ebx
        movl    %ebx, %eax
        PUT     "t"
        movl    %edx, %eax
        PUT     "="
        t01_print "["
        t01_print_at buffer
        t01_print "] "
        incl    %ebx
        cmpl    $3, %ebx
        jb      2b
        t01_arg_text 4, buffer, 64, len=ecx, given=eax, k=1
        movl    %ecx, %eax
        PUT     "len="
        t01_print "\n"

        t01_arg_print 0
        t01_print " "
        t01_arg_print 4, k=1
        t01_print " "
        movl    $1, %ecx
        t01_arg_print_value 4, k=ecx
        t01_print "\n"

        t01_cmdline buffer, 4096
        t01_print "["
        t01_print_at buffer
        t01_print "] "
        t01_cmdline buffer, 4096, len=edx
        movl    %edx, %eax
        PUT     "len="
        t01_arg_cmdline 5, buffer, 4096, len=ecx
        movl    %ecx, %eax
        PUT     " again="
        movl    $2, %ebx
        t01_arg_args 6, buffer, 64, given=eax, k=ebx
        t01_print " args2="
        t01_print_at buffer
        PUT     "/"
        t01_arg_args 6, buffer, 64, k=0
        t01_print " args0="
        t01_print_at buffer
        t01_print "\n"

        # ---- files: data.txt in pieces of 5, each copied to copy.txt
        t01_arg_file 0, read, 4, given=eax
        PUT     "in="
        t01_arg_file 1, write, 5, given=eax
        PUT     " out="
        t01_print " pieces"
3:      t01_fread 4, buffer, 5, count=eax
        PUT     " "
        testl   %eax, %eax
        jle     4f
        t01_fwrite 5, buffer, eax
        t01_print ":"
        t01_write buffer, eax
        jmp     3b
4:      t01_fwrite_text 5, made_text, count=eax
        PUT     " text="
        t01_fclose 5
        t01_fclose 4
        t01_fread 4, buffer, 5, count=eax
        PUT     " closed="
        t01_print "\n"

        t01_fopen made_name, 6, write
        t01_fwrite 6, made_text, 4, count=eax
        PUT     "made "
        movl    $made_name, %ecx
        t01_fwrite_text 6, ecx
        t01_fclose 6
        movl    $6, %edx
        t01_fopen ecx, edx, read
        t01_fread_text edx, buffer, 64
        t01_print " ["
        t01_print_at buffer
        t01_print "]\n"
        t01_fclose edx

        # ---- memory and the container
        t01_packed_size packed, result=eax
        PUT     "packed size="
        movl    %eax, %ebx
        t01_malloc ebx, ecx
        movl    %ecx, %eax
        andl    $15, %eax
        PUT     " aligned="
        movl    $(packed_end - packed), %edx
        t01_unpack edx, packed, ecx, result=eax
        PUT     " unpack="
        t01_packed_size made_text, result=eax
        PUT     " not packed="
        t01_print "\n"
        t01_fopen unpacked_name, 7, write
        t01_fwrite 7, ecx, ebx
        t01_fclose 7

        # ---- the jump filter on a call at 0x1000 to 0x1010
        movl    $jump_block, %ecx
        t01_convert_jumps absolute, 6, ecx, 0x1000, 0, 32, result=eax
        PUT     "jumps "
        movl    jump_block+1, %eax
        PUT     " "
        t01_convert_jumps relative, 6, jump_block, 0x1000, 0, 32, result=eax
        PUT     " "
        movl    jump_block+1, %eax
        PUT     " "
        t01_print "\n"

        # ---- the console (redirected: nothing), time, waiting, keys
        t01_color 14, 9
        t01_locate 3, 4
        t01_cls
        t01_console_check 80, 25
        movl    $15, %eax
        xorl    %ecx, %ecx
        t01_color eax, ecx
        movl    $2, %eax
        t01_locate eax, eax
        t01_time eax
        PUT     "time "
        t01_sleep 0
        t01_sleep_ms 1
        movl    $1, %eax
        t01_sleep eax, exponent=1
        t01_nop
        t01_print " slept\n"
        t01_key eax
        PUT     "keys "
        t01_key ecx
        movl    %ecx, %eax
        PUT     " "
        t01_key_poll al
        PUT     " "
        t01_putc ' '
        movb    $'!', %al
        t01_putc al
        t01_print "\n"
        movl    $7, %ebx
        t01_exit ebx

# EAX in decimal (signed); keeps every register.
put_decimal:
        pushal
        leal    digits_end, %ebx
        movl    %eax, %ecx
        testl   %eax, %eax
        jns     1f
        negl    %eax
1:      movl    $10, %ebp
2:      xorl    %edx, %edx
        divl    %ebp
        addb    $'0', %dl
        decl    %ebx
        movb    %dl, (%ebx)
        testl   %eax, %eax
        jnz     2b
        testl   %ecx, %ecx
        jns     3f
        decl    %ebx
        movb    $'-', (%ebx)
3:      leal    digits_end, %ecx
        subl    %ebx, %ecx
        t01_write ebx, ecx
        popal
        ret

        .data
made_name:      .asciz  "made.txt"
unpacked_name:  .asciz  "unpacked.txt"
made_text:      .asciz  "made by t01_fwrite"
# A call of the byte behind the block at 0x1000: 0x1010 in absolute form.
jump_block:     .byte   0xe8
                .long   0x0b
                .byte   0xc3
packed:         .incbin "whole_calls.cmp"
packed_end:
        .bss
digits:         .space  16
digits_end:
buffer:         .space  4096
