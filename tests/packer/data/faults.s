# Objects that cannot become images, one per --defsym (t01pack_test.cpp).
        .text
        .globl _start
_start: ret
.ifdef UNDEFINED
        call printf
.endif
.ifdef PC_TO_DATA
        .long value - .
.endif
.ifdef GOTOFF
        movl value@GOTOFF(%ebx), %eax
.endif
.ifdef GOTOFF_ABSOLUTE
        .reloc ., R_386_GOTOFF, fixed
        .long 0
        .globl fixed
        .set fixed, 0x1234
.endif
.ifdef COPY_RELOC
        .reloc ., R_386_COPY, value
        .long 0
.endif
.ifdef WORD16
        .word _start
.endif
.ifdef PC_ABSOLUTE
        call 0x1234
.endif
.ifdef TLS
        .section .tbss, "awT", @nobits
        .long 0
.endif
.ifdef OVERLAP
        .reloc ., R_386_32, value
        .reloc .+2, R_386_32, _start
        .long 0, 0
.endif
.ifdef ENTRY_OUTSIDE
        .globl far
        .set far, _start + 0x1000
.endif
.ifdef NO_CODE
        .section .text.none, "ax"
.endif
        .data
.ifdef UNALIGNED
        .byte 1
        .long _start
.endif
.ifdef DATA_PC
        .long _start - .
.endif
.ifdef GOTPC_DATA
        .long _GLOBAL_OFFSET_TABLE_
.endif
value:  .long 5
        .section .note.GNU-stack, "", @progbits
