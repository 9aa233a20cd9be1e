# Runs under t01run once packed: position-independent code that finds
# everything through the global offset table, as gcc -fpie and libgcc's
# members write it. Each line it prints shows that one kind of reference
# arrived at the right address; it ends with status 7 (t01pack_test.cpp).
        .include "t01api.inc"
        .text
        .globl _start
_start:
        call get_pc_ebx
        addl $_GLOBAL_OFFSET_TABLE_, %ebx       # R_386_GOTPC: EBX holds the table's address
        leal greeting@GOTOFF(%ebx), %eax        # R_386_GOTOFF into .rodata
        t01_print_at eax
        cmpl $greeting, %eax                    # where an absolute reference puts it
        jne wrong
        t01_print "the same address as an absolute reference\n"

        movl data_text@GOT(%ebx), %eax          # R_386_GOT32X: an entry holding a data address
        t01_print_at eax
        movl data_text@GOT, %eax                # R_386_GOT32X without a base register
        t01_print_at eax

        .byte 0x8b, 0x83                        # movl say_got32@GOT(%ebx), %eax,
        .reloc ., R_386_GOT32, say_got32        # as an older assembler writes it
        .long 0
        call *%eax
        call *say_got32x@GOT(%ebx)              # R_386_GOT32X in a call
        call say_plt@PLT                        # R_386_PLT32 to a definition of the program
        leal say_gotoff@GOTOFF(%ebx), %eax      # R_386_GOTOFF to code
        call *%eax

        movl $1, %ecx                           # a jump table of @GOTOFF words in .rodata,
        movl table@GOTOFF(%ebx,%ecx,4), %eax    # as a switch compiles
        addl %ebx, %eax
        jmp *%eax
case0:  jmp wrong
case1:  t01_print "jumped through a table of R_386_GOTOFF words\n"

        movl fixed@GOT(%ebx), %eax              # an entry holding an absolute value
        cmpl $0x1234, %eax
        jne wrong
        movl nowhere@GOT(%ebx), %eax            # and one of an undefined weak symbol
        testl %eax, %eax
        jne wrong
        t01_print "absolute and undefined weak entries\n"
        t01_exit 7
wrong:  t01_print "wrong address\n"
        t01_exit 1

get_pc_ebx:
        movl (%esp), %ebx
        ret
        .globl say_got32, say_got32x, say_plt
say_got32:
        t01_print "called through an R_386_GOT32 entry\n"
        ret
say_got32x:
        t01_print "called through an R_386_GOT32X entry\n"
        ret
say_plt:
        t01_print "called through R_386_PLT32\n"
        ret
say_gotoff:
        t01_print "called at an R_386_GOTOFF address\n"
        ret

        .section .rodata, "a"
greeting:
        .asciz "read at an R_386_GOTOFF address\n"
        .balign 4
table:  .long case0@GOTOFF, case1@GOTOFF

        .section .rodata.unreached, "a"          # read-only, but no @GOTOFF reaches it
        .asciz "stays in the data"

        .data
data_text:
        .asciz "reached through an R_386_GOT32X entry\n"

        .globl fixed
        .set fixed, 0x1234
        .weak nowhere
        .section .note.GNU-stack, "", @progbits
