# 100 KiB of .bss behind a data word that holds the code's first address
# (stored as 0 and relocated), so that the word lies in the run of zeros
# that the image stores as empty data blocks. Runs under t01run: the word
# must be relocated, the .bss zero to its end; status 0, else 1. With
# LARGE, 200 KiB more zeros, which cost the image enough for a note.
        .include "t01api.inc"
        .text
        .globl _start
_start:
        movl first_code, %eax
        cmpl $_start, %eax
        jne 1f
        movl $big, %ebx
        movl $(100 * 1024), %ecx
2:      cmpb $0, -1(%ebx,%ecx)
        jne 1f
        loop 2b
        t01_print "zeros ok\n"
        t01_exit 0
1:      t01_exit 1

        .data
        .balign 4
first_code:
        .long _start

        .bss
big:    .skip 100 * 1024
.ifdef LARGE
        .skip 200 * 1024
.endif
