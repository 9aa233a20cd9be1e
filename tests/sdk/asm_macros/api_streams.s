# Parameter streams written with the macro file, each a case for
# t01api_test.cpp: a record {name, first byte, end, value, how to read}.
# The C++ side reads every stream back with the nibble reader and compares
# some of them byte for byte with their documented nibbles.
        .include "t01api.inc"

        .set read_plain, 0      # one number, marker off
        .set read_api, 1        # one number, ordinary API read (scaled)
        .set read_unscaled, 2   # one number, unscaled API read
        .set read_bytes, 3      # compared byte for byte only

        .section .data.t01cases, "aw"
        .balign 4
        .globl t01cases_begin
t01cases_begin:
        .data

.macro case name, how, value=0
        .pushsection .rodata
1:      .asciz "\name"
        .popsection
        .pushsection .data.t01cases, "aw"
        .long 1b, 2f, 3f, \value, \how
        .popsection
2:
        t01_stream
.endm

.macro endcase
        t01_end
3:      .fill 16, 1, 0          # the reader fetches 8 bytes ahead
.endm

        .data
        .balign 4
# The worked examples of the number format (marker off).
case "pnum 5", read_plain, 5
        t01_pnum 5
endcase
case "pnum 0x1c", read_plain, 0x1c
        t01_pnum 0x1c
endcase
case "pnum 0x1e8", read_plain, 0x1e8
        t01_pnum 0x1e8
endcase
case "plain 4 0x123", read_plain, 0x123
        t01_form_plain 4, 0x123
endcase
case "pnum 0x123", read_plain, 0x123
        t01_pnum 0x123
endcase
case "pnum 0x1234", read_plain, 0x1234
        t01_pnum 0x1234
endcase
case "bytes 2 0x1234", read_plain, 0x1234
        t01_form_bytes 2, 0x1234
endcase
case "le16 0x1234", read_plain, 0x1234
        t01_form_le16 0x1234
endcase
case "le32 0x12345678", read_plain, 0x12345678
        t01_form_le32 0x12345678
endcase
case "shift 3 5", read_plain, 40
        t01_form_shift 3, 5
endcase
case "ones 4 1", read_plain, 31
        t01_form_ones 4, 1
endcase
case "minus1", read_plain, 0xffffffff
        t01_minus1
endcase
case "counted 3 0xabc", read_plain, 0xabc
        t01_form_counted 3, 0xabc
endcase
case "escapes 2 bytes 2 0x1234", read_plain, 0x1234
        t01_escapes 2
        t01_form_bytes 2, 0x1234
endcase
case "escape plain 8 0xffffff", read_plain, 0xffffff
        t01_escapes 1
        t01_form_plain 8, 0xffffff
endcase
case "plain 8 0xffffff", read_plain, 0xffffff
        t01_form_plain 8, 0xffffff
endcase

# Shortest forms at the edges of each length, marker off.
case "pnum 6", read_plain, 6
        t01_pnum 6
endcase
case "pnum 7", read_plain, 7
        t01_pnum 7
endcase
case "pnum 0x3f", read_plain, 0x3f
        t01_pnum 0x3f
endcase
case "pnum 0x40", read_plain, 0x40
        t01_pnum 0x40
endcase
case "pnum 0xfff", read_plain, 0xfff
        t01_pnum 0xfff
endcase
case "pnum 0x1000", read_plain, 0x1000
        t01_pnum 0x1000
endcase
case "pnum 0xffffff", read_plain, 0xffffff
        t01_pnum 0xffffff
endcase
case "pnum 0x1000000", read_plain, 0x1000000
        t01_pnum 0x1000000
endcase
case "pnum 0x80000000", read_plain, 0x80000000
        t01_pnum 0x80000000
endcase
case "pnum 0xffffffff", read_plain, 0xffffffff
        t01_pnum 0xffffffff
endcase
case "pnum 0x7fffffff", read_plain, 0x7fffffff
        t01_pnum 0x7fffffff
endcase
case "pnum 0x12345678", read_plain, 0x12345678
        t01_pnum 0x12345678
endcase
case "pnum -2", read_plain, 0xfffffffe
        t01_pnum -2
endcase

# Every chosen form reads back as its value.
        .irp len, 1, 2, 3, 4, 5, 6, 7, 8
case "plain \len", read_plain, 5
        t01_form_plain \len, 5
endcase
        .endr
case "plain 16", read_plain, 0xdeadbeef
        t01_form_plain 16, 0xdeadbeef
endcase
        .irp n, 1, 2, 3, 4, 5, 6
case "bytes \n", read_plain, 0x5a
        t01_form_bytes \n, 0x5a
endcase
        .endr
case "bytes 4 0x89abcdef", read_plain, 0x89abcdef
        t01_form_bytes 4, 0x89abcdef
endcase
case "le64", read_plain, 0x12345678
        t01_form_le64 0x12345678, 0x9abcdef0
endcase
case "counted 8", read_plain, 0x12345678
        t01_form_counted 8, 0x12345678
endcase
case "counted 1", read_plain, 9
        t01_form_counted 1, 9
endcase
case "shift 31 1", read_plain, 0x80000000
        t01_form_shift 31, 1
endcase
case "ones 0 5", read_plain, 5
        t01_form_ones 0, 5
endcase

# Ordinary API reads: the marker and scaling.
case "num 6", read_api, 6
        t01_num 6
endcase
case "num 5", read_api, 5
        t01_num 5
endcase
case "num 60", read_api, 60
        t01_num 60
endcase
case "num 63", read_api, 63
        t01_num 63
endcase
case "num 64", read_api, 64
        t01_num 64
endcase
case "num 512", read_api, 512
        t01_num 512
endcase
case "num 496", read_api, 496
        t01_num 496
endcase
case "num 1024", read_api, 1024
        t01_num 1024
endcase
case "num 8192", read_api, 8192
        t01_num 8192
endcase
case "num 0x2000000", read_api, 0x2000000
        t01_num 0x2000000
endcase
case "num 4032", read_api, 4032
        t01_num 4032
endcase
case "num 0x4000000", read_api, 0x4000000
        t01_num 0x4000000
endcase
case "num 0x80000000", read_api, 0x80000000
        t01_num 0x80000000
endcase
case "num 0x40000", read_api, 0x40000
        t01_num 0x40000
endcase
case "num 0x300000", read_api, 0x300000
        t01_num 0x300000
endcase
case "num 0xffffff", read_api, 0xffffff
        t01_num 0xffffff
endcase
case "num 0x12345678", read_api, 0x12345678
        t01_num 0x12345678
endcase
case "num -2", read_api, 0xfffffffe
        t01_num -2
endcase
case "num 4 avoid 4", read_api, 4
        t01_num 4, avoid=4
endcase
case "unum 60", read_unscaled, 60
        t01_unum 60
endcase
case "unum 6", read_unscaled, 6
        t01_unum 6
endcase
case "unum 511", read_unscaled, 511
        t01_unum 511
endcase

# Sweeps over the ranges where the forms change, in every reading context.
.macro sweep how, writer, first, count, step=1
        .set sweep_v, \first
        .rept \count
case "sweep", \how, sweep_v
        \writer sweep_v
endcase
        .set sweep_v, sweep_v+\step
        .endr
.endm
        sweep read_api, t01_num, 0, 1100
        sweep read_api, t01_num, 4020, 80
        sweep read_unscaled, t01_unum, 0, 600
        sweep read_plain, t01_pnum, 0, 600
.macro powers how, writer
        .set power_v, 1
        .rept 32
        .irp delta, -1, 0, 1
        .if ((power_v+\delta)&0xffffffff) != 0xffffffff
case "sweep", \how, (power_v+\delta)&0xffffffff
        \writer (power_v+\delta)&0xffffffff
endcase
        .endif
        .endr
        .set power_v, power_v*2
        .endr
.endm
        powers read_api, t01_num
        powers read_unscaled, t01_unum
        powers read_plain, t01_pnum

# Register operands, value blocks and whole calls, byte for byte.
case "reg eax", read_bytes
        t01_reg eax
endcase
case "reg %esp", read_bytes
        t01_reg %esp
endcase
case "reg esi", read_bytes
        t01_reg esi
endcase
case "reg edi", read_bytes
        t01_reg edi
endcase
case "reg zero", read_bytes
        t01_reg zero
endcase
case "reg al", read_bytes
        t01_reg al
endcase
case "reg ah", read_bytes
        t01_reg ah
endcase
case "reg bh", read_bytes
        t01_reg bh
endcase
case "stack 0", read_bytes
        t01_stack 0
endcase
case "stack 1", read_bytes
        t01_stack 1
endcase
case "stack 40", read_bytes
        t01_stack 40
endcase
case "stack 55", read_bytes
        t01_stack 55
endcase
case "dest ecx", read_bytes
        t01_dest ecx
endcase
case "dest_stack 40", read_bytes
        t01_dest_stack 40
endcase
case "dest_stack 100", read_bytes
        t01_dest_stack 100
endcase
case "resreg edi", read_bytes
        t01_resreg edi
endcase
case "marker reg ebp", read_bytes
        t01_marker
        t01_reg ebp
endcase
case "ptr esi", read_bytes
        t01_ptr esi
endcase
case "ptr esp", read_bytes
        t01_ptr esp
endcase
case "ptr ebp", read_bytes
        t01_ptr ebp
endcase
case "ptr eax", read_bytes
        t01_ptr eax
endcase
case "ptr_reg esi", read_bytes
        t01_ptr_reg esi
endcase
case "ptr_num 0x1000", read_bytes
        t01_ptr_num 0x1000
endcase
case "given 1", read_bytes
        t01_given 1
endcase
case "text at esi, legacy", read_bytes
        t01_num 5
        t01_block 3, 1, 0, legacy=1, intro=0
        t01_ptr esi
endcase
case "text at esi", read_bytes
        t01_num 5
        t01_nib 4
        t01_num 0
        t01_block 3, 1, 0, intro=0
        t01_ptr esi
endcase
case "three bytes here, legacy", read_bytes
        t01_block 0, 1, 3, legacy=1
        t01_raw
        .byte 0x61, 0x62, 0x63
endcase
case "three bytes here", read_bytes
        t01_block 0, 1, 3
        t01_raw
        .byte 0x61, 0x62, 0x63
endcase
case "terminated bytes elsewhere", read_bytes
        t01_block 3, 1, 0x2e
        t01_ptr ebx
endcase
case "counted words elsewhere", read_bytes
        t01_block 2, 4, 70
        t01_ptr_num 0x2000
endcase
case "legacy count avoids 5", read_bytes
        t01_block 0, 1, 5, legacy=1
endcase
case "raw after a half byte", read_bytes
        t01_num 5
        t01_block 0, 1, 2, legacy=1
        t01_raw
        .byte 0xaa, 0xbb
        t01_num 3
        t01_num 0x123
endcase
case "raw at the end after a half byte", read_bytes
        t01_num 5
        t01_block 0, 1, 2, legacy=1
        t01_raw
        .byte 0xaa, 0xbb
endcase
case "run of two", read_bytes
        t01_num 3
        t01_num 4
        t01_num 3
        t01_num 42
        t01_num 3
endcase
case "exit stub parameters", read_bytes
        t01_num 4
        t01_num 0
endcase
case "extension service 13, time into eax", read_bytes
        t01_num 0xffffff
        t01_num 13
        t01_num 0
        t01_dest eax
endcase

# Addresses: the value bytes are a relocated .long, at every parity.
case "addr even", read_plain, addr_target
        t01_addr addr_target
endcase
case "addr odd", read_bytes
        t01_nib 1
        t01_addr addr_target
endcase
case "addr after raw half byte", read_bytes
        t01_nib 1
        t01_raw
        .byte 0xcc
        t01_addr addr_target
endcase

        .section .data.t01cases, "aw"
        .globl t01cases_end
t01cases_end:

        .data
addr_target:
        .long 0

# Every whole-call macro beside the same call written by hand from the
# reference, a record {name, macro's bytes, hand's bytes, end} each.
        .section .data.t01pairs, "aw"
        .balign 4
        .globl t01pairs_begin
t01pairs_begin:

# A record {name, 2f, 3f, 4f} in `section`, its name in .rodata.
.macro record section, name
        .pushsection .rodata
1:      .asciz "\name"
        .popsection
        .pushsection \section, "aw"
        .long 1b, 2f, 3f, 4f
        .popsection
2:
.endm
.macro pair name
        record .data.t01pairs, "\name"
.endm
.macro by_hand
3:      t01_call
.endm
.macro endpair
        t01_end
4:
.endm
.macro ext s
        t01_num 0xffffff
        t01_num \s
.endm

# In data: the calls are compared, never run (their addresses need no
# relocation of code).
        .data
pair "exit 0"
        t01_exit 0
by_hand
        t01_num 4
        t01_num 0
endpair
pair "exit 200"
        t01_exit 200
by_hand
        t01_num 4
        t01_num 3
        t01_num 200
endpair
pair "exit ebx"
        t01_exit ebx
by_hand
        t01_num 4
        t01_num 3
        t01_reg ebx
endpair
pair "print_at label"
        t01_print_at pair_text
by_hand
        t01_num 5
        t01_nib 4
        t01_num 0
        t01_num 3               # terminated elsewhere
        t01_given 1             # bytes
        t01_given 0             # up to a 0
        t01_ptr_addr pair_text
endpair
pair "write"
        t01_write pair_text, 5
by_hand
        t01_num 5
        t01_nib 4
        t01_num 0
        t01_num 2               # counted elsewhere
        t01_given 1
        t01_num 5
        t01_ptr_addr pair_text
endpair
pair "write registers"
        t01_write %esi, ecx
by_hand
        t01_num 5
        t01_nib 4
        t01_num 0
        t01_num 2
        t01_given 1
        t01_reg ecx
        t01_ptr esi
endpair
pair "putc"
        t01_putc 'x'
by_hand
        t01_num 5
        t01_nib 4
        t01_num 0
        t01_nib 5
        t01_unum 1
        t01_num 'x'
endpair
pair "putc al"
        t01_putc al
by_hand
        t01_num 5
        t01_nib 4
        t01_num 0
        t01_nib 5
        t01_unum 1
        t01_reg al
endpair
# The option table's stream lies in .rodata, behind this record's name:
# {name, the macro's code, hand's stream, end}; the macro's stream ends
# where hand's begins.
        .section .data.t01tables, "aw"
        .balign 4
        .globl t01tables_begin
t01tables_begin:
        .data
.macro table name
        record .data.t01tables, "\name"
.endm
.macro table_by_hand
        .pushsection .rodata
3:      t01_stream
.endm
.macro table_end
        t01_end
4:      .popsection
.endm

table "options"
        t01_options
        t01_option_in optional=1
        t01_option n, number, "\001=count", optional=1
        t01_option_break
        t01_option t, text, "", optional=1, repeat=1
        t01_option xyz, 0xfe
        t01_option_out repeat=1
        t01_options_end
table_by_hand
        t01_num 6
        t01_nib 5               # a definition
        t01_num 0               # positional from entry 0
        t01_num 9               # in, optional
        t01_num 1               # optional named entry
        t01_num 0               # its name: 0 + 1 bytes
        t01_raw
        .ascii  "n"
        t01_num 1               # number
        t01_num 7
        t01_raw
        .ascii  "\001=count"
        t01_num 7               # line break
        t01_num 3               # optional and repeatable
        t01_num 0
        t01_raw
        .ascii  "t"
        t01_num 3               # text
        t01_num 0
        t01_num 0               # required
        t01_num 2
        t01_raw
        .ascii  "xyz"
        t01_num 0xfe
        t01_num 0
        t01_num 14              # out, repeatable
        t01_num 4               # the end of the table
table_end
table "options, none positional"
        t01_options first=none
        t01_option_in
        t01_options_end
table_by_hand
        t01_num 6
        t01_nib 5, 5
        t01_num 8
        t01_num 4
table_end
table "options from entry 5"
        t01_options first=5
        t01_options_end
table_by_hand
        t01_num 6
        t01_nib 5
        t01_nib 8, 5            # 5 in two nibbles: a lone 5 says none
        t01_num 4
table_end
        .section .data.t01tables, "aw"
        .globl t01tables_end
t01tables_end:
        .data

pair "usage"
        t01_usage
by_hand
        t01_num 6
        t01_unum 63
endpair
pair "arg_count"
        t01_arg_count 2, ecx
by_hand
        t01_num 6
        t01_unum 62
        t01_unum 2
        t01_dest ecx
endpair
pair "arg_print"
        t01_arg_print 0
by_hand
        t01_num 6
        t01_unum 60
        t01_unum 0
endpair
pair "arg_print_value k"
        t01_arg_print_value 4, k=ebx
by_hand
        t01_num 6
        t01_unum 61
        t01_unum 4
        t01_ptr ebx
endpair
pair "arg_print k constant"
        t01_arg_print 1, k=2
by_hand
        t01_num 6
        t01_unum 60
        t01_unum 1
        t01_ptr_num 2
endpair
pair "arg_switch"
        t01_arg_switch 3, given=eax
by_hand
        t01_num 6
        t01_unum 3
        t01_dest eax
endpair
pair "arg_number entry 5"
        t01_arg_number 5, ecx, given=edx
by_hand
        t01_num 6
        t01_unum 5, avoid=5
        t01_dest edx
        t01_dest ecx
endpair
pair "arg_number required"
        t01_arg_number 2, eax
by_hand
        t01_num 6
        t01_unum 2
        t01_dest eax
endpair
pair "arg_text"
        t01_arg_text 4, pair_buffer, 64, given=eax, k=ebx
by_hand
        t01_num 6
        t01_unum 4
        t01_ptr ebx
        t01_dest eax
        t01_num 3               # terminated copy
        t01_num 64
        t01_ptr_addr pair_buffer
endpair
pair "arg_text counted"
        t01_arg_text 4, ebp, ecx, len=edx
by_hand
        t01_num 6
        t01_unum 4
        t01_num 2               # counted copy
        t01_reg ecx
        t01_dest edx
        t01_ptr ebp
endpair
pair "arg_file read"
        t01_arg_file 0, read, 4, given=eax
by_hand
        t01_num 6
        t01_unum 0
        t01_dest eax
        t01_num 0
        t01_num 4
endpair
pair "arg_file write"
        t01_arg_file 1, write, ecx
by_hand
        t01_num 6
        t01_unum 1
        t01_num 3
        t01_reg ecx
endpair
pair "arg_args"
        t01_arg_args 1, pair_buffer, 100, k=ebx
by_hand
        t01_num 6
        t01_unum 1
        t01_ptr ebx
        t01_dest zero
        t01_num 3
        t01_num 100
        t01_ptr_addr pair_buffer
endpair
pair "arg_cmdline"
        t01_arg_cmdline 0, edi, 0x1000, len=eax
by_hand
        t01_num 6
        t01_unum 0
        t01_num 2
        t01_num 0x1000
        t01_dest eax
        t01_ptr edi
endpair
pair "cmdline"
        t01_cmdline pair_buffer, 4096
by_hand
        ext 1
        t01_num 0
        t01_num 3
        t01_given 1
        t01_num 4096
        t01_ptr_addr pair_buffer
endpair
pair "cmdline counted"
        t01_cmdline ebp, ecx, len=edx
by_hand
        ext 1
        t01_num 0
        t01_num 2
        t01_given 1
        t01_reg ecx
        t01_resreg edx
        t01_ptr ebp
endpair
pair "fopen read"
        t01_fopen pair_text, 4
by_hand
        ext 3
        t01_num 0
        t01_num 4
        t01_num 3
        t01_ptr_addr pair_text
endpair
pair "fopen write"
        t01_fopen eax, 63, write
by_hand
        ext 3
        t01_num 24
        t01_num 63
        t01_num 3
        t01_ptr eax
endpair
pair "fopen mode in a register"
        t01_fopen eax, ecx, edx
by_hand
        ext 3
        t01_reg edx
        t01_reg ecx
        t01_num 3
        t01_ptr eax
endpair
pair "fclose"
        t01_fclose 4
by_hand
        ext 2
        t01_num 0
        t01_num 4
endpair
pair "fread"
        t01_fread 4, ebp, 100, count=eax
by_hand
        ext 4
        t01_num 0
        t01_num 4
        t01_num 2
        t01_num 100
        t01_resreg eax
        t01_ptr ebp
endpair
pair "fread fatal, count discarded"
        t01_fread ecx, pair_buffer, edx, fatal=1
by_hand
        ext 4
        t01_num 2
        t01_reg ecx
        t01_num 2
        t01_reg edx
        t01_num 0x80000000
        t01_ptr_addr pair_buffer
endpair
pair "fread_text"
        t01_fread_text 5, ebp, 64
by_hand
        ext 4
        t01_num 0
        t01_num 5
        t01_num 3
        t01_num 64
        t01_ptr ebp
endpair
pair "fwrite checked"
        t01_fwrite 5, ebp, ecx
by_hand
        ext 4
        t01_num 3
        t01_num 5
        t01_num 2
        t01_reg ecx
        t01_ptr ebp
endpair
pair "fwrite counted"
        t01_fwrite 5, ebp, ecx, count=ebx
by_hand
        ext 4
        t01_num 1
        t01_num 5
        t01_num 2
        t01_reg ecx
        t01_resreg ebx
        t01_ptr ebp
endpair
pair "fwrite_text checked"
        t01_fwrite_text 5, pair_text
by_hand
        ext 4
        t01_num 3
        t01_num 5
        t01_num 3
        t01_ptr_addr pair_text
endpair
pair "fwrite_text counted"
        t01_fwrite_text 5, esi, count=eax
by_hand
        ext 4
        t01_num 1
        t01_num 5
        t01_num 3
        t01_resreg eax
        t01_ptr esi
endpair
pair "packed_size"
        t01_packed_size ebp, result=eax
by_hand
        ext 7
        t01_num 1
        t01_ptr ebp
        t01_resreg eax
endpair
pair "unpack, result discarded"
        t01_unpack ecx, ebp, pair_buffer
by_hand
        ext 7
        t01_num 2
        t01_reg ecx
        t01_ptr ebp
        t01_ptr_addr pair_buffer
        t01_num 0x80000000
endpair
pair "convert_jumps"
        t01_convert_jumps absolute, ecx, eax, 0x1000, 0x10, edx, result=ebx
by_hand
        ext 7
        t01_num 3
        t01_num 1
        t01_num 2
        t01_reg ecx
        t01_ptr eax
        t01_num 0x1000
        t01_num 0x10
        t01_reg edx
        t01_resreg ebx
endpair
pair "convert_jumps relative"
        t01_convert_jumps relative, 6, pair_text, 0, 0, 6
by_hand
        ext 7
        t01_num 3
        t01_num 0
        t01_num 2
        t01_num 6
        t01_ptr_addr pair_text
        t01_num 0
        t01_num 0
        t01_num 6
        t01_num 0x80000000
endpair
pair "malloc"
        t01_malloc 0x10000, edx
by_hand
        ext 8
        t01_num 0
        t01_num 0x10000
        t01_resreg edx
endpair
pair "nop"
        t01_nop
by_hand
        ext 9
        t01_num 0
        t01_num 0
        t01_num 0
endpair
pair "sleep"
        t01_sleep 2
by_hand
        ext 10
        t01_num 0
        t01_num 32
        t01_num 2
endpair
pair "sleep registers"
        t01_sleep eax, exponent=ecx
by_hand
        ext 10
        t01_num 0
        t01_reg ecx
        t01_reg eax
endpair
pair "sleep_ms"
        t01_sleep_ms 250
by_hand
        ext 10
        t01_num 0
        t01_num 22
        t01_num 256
endpair
pair "key"
        t01_key eax
by_hand
        ext 11
        t01_num 3
        t01_dest eax
endpair
pair "key_poll"
        t01_key_poll bl
by_hand
        ext 11
        t01_num 2
        t01_dest bl
endpair
pair "locate"
        t01_locate 10, ecx
by_hand
        ext 12
        t01_num 1
        t01_num 10
        t01_reg ecx
        t01_num 0
endpair
pair "color"
        t01_color 7, 9
by_hand
        ext 12
        t01_num 2
        t01_num 7
        t01_num 9
        t01_num 0
endpair
pair "cls"
        t01_cls
by_hand
        ext 12
        t01_num 3
        t01_num 0
endpair
pair "console_check"
        t01_console_check 80, 25
by_hand
        ext 12
        t01_num 4
        t01_num 80
        t01_num 25
        t01_num 0
endpair
pair "time"
        t01_time edi
by_hand
        ext 13
        t01_num 0
        t01_dest edi
endpair

        .section .data.t01pairs, "aw"
        .globl t01pairs_end
t01pairs_end:
        .data
pair_text:      .asciz "text"
pair_buffer:    .space 16

# Whole calls, in code: the bytes behind `call *(%esi)`.
        .text
        .globl t01calls_exit0, t01calls_exit42, t01calls_print, t01calls_print_legacy
        .globl t01calls_print_at, t01calls_end
t01calls_exit0:
        t01_exit 0
t01calls_exit42:
        t01_exit 42
t01calls_print:
        t01_print "hi, you\n"
t01calls_print_legacy:
        t01_print "hi", legacy=1
t01calls_print_at:
        t01_print_at esi, legacy=1
t01calls_end:
        .section .note.GNU-stack, "", @progbits
