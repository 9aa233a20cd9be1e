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
