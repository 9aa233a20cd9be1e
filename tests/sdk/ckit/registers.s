# Every function of the kit's library leaves EBX, ESI, EDI and EBP as the
# caller had them and ESP balanced, with any value in ESI at the call (the
# functions reload the launch record from their own copy). Each function
# is called with marker values in those registers; a function that changes
# one ends the run with "NAME clobbered" and status 1.
        .text
        .globl main
main:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movl %esp, saved_esp

.macro call_checked name, n=0
        movl $0x11111111, %ebx
        movl $0x22222222, %esi
        movl $0x33333333, %edi
        movl $0x44444444, %ebp
        call \name
        addl $(4*\n), %esp
        cmpl $0x11111111, %ebx
        jne 9f
        cmpl $0x22222222, %esi
        jne 9f
        cmpl $0x33333333, %edi
        jne 9f
        cmpl $0x44444444, %ebp
        jne 9f
        cmpl saved_esp, %esp
        jne 9f
        jmp 8f
9:      movl saved_esp, %esp
        pushl $name_\@
        call t01_print
        jmp clobbered
        .section .rodata
name_\@: .asciz "\name"
        .text
8:
.endm

        pushl $5
        pushl $hello
        call_checked t01_write, 2
        pushl $hello
        call_checked t01_print, 1
        pushl $empty
        call_checked t01_puts, 1
        pushl $'!'
        call_checked t01_putc, 1
        pushl $2
        pushl $1
        call_checked t01_locate, 2
        pushl $0
        pushl $15
        call_checked t01_color, 2
        call_checked t01_cls
        pushl $25
        pushl $80
        call_checked t01_console_check, 2
        call_checked t01_time
        call_checked t01_nop
        call_checked t01_key_poll
        pushl $1
        call_checked t01_sleep_ms, 1
        pushl $1
        pushl $0
        call_checked t01_arg_count, 2
        pushl $64
        pushl $buffer
        call_checked t01_cmdline, 2
        pushl $64
        pushl $buffer
        pushl $0
        pushl $1
        call_checked t01_arg_text, 4
        pushl $16
        call_checked t01_malloc, 1
        pushl $buffer
        call_checked t01_packed_size, 1
        pushl $buffer
        pushl $4
        pushl $buffer
        call_checked t01_unpack, 3
        pushl $64
        pushl $0
        pushl $0
        pushl $16
        pushl $buffer
        pushl $0
        call_checked t01_convert_jumps, 6
        pushl $8
        pushl $buffer
        pushl $9
        call_checked t01_fread, 3
        pushl $8
        pushl $buffer
        pushl $9
        call_checked t01_fwrite, 3
        pushl $9
        call_checked t01_fclose, 1
        pushl $22
        pushl $1
        call_checked t01_sleep, 2
        movl saved_esp, %esp
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        pushl $done
        call t01_puts
        addl $4, %esp
        movl $0, %eax
        ret

clobbered:
        pushl $clobbered_text
        call t01_print
        pushl $1
        call t01_exit

        .section .rodata
hello:  .asciz "hello"
empty:  .asciz ""
done:   .asciz "registers kept"
clobbered_text: .asciz " clobbered\n"
        .data
        .balign 4
saved_esp: .long 0
        .bss
buffer: .skip 64
