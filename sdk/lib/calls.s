# The C functions of t01.h that are one runtime call each.
#
# Each function is cdecl: its arguments on the stack, its result in EAX,
# and EBX, ESI, EDI and EBP as the caller left them. A call into the
# runtime needs ESI = the launch record (reloaded from t01_launch, which
# the start-up saved) and EDI = 0 (the stream lies behind the call); the
# runtime keeps every register but the ones a service writes. So each
# function saves the four registers C relies on, sets ESI and EDI, loads
# its arguments into registers, makes the call with a macro of
# t01api.inc, and puts everything back.
        .include "t01api.inc"

# Standard output's buffer in the C library goes out before a call that
# writes, waits or may end the run, so that what the application wrote
# comes first: t01__flush_stdout, of the C library's system layer. A weak
# reference: an application whose C library writes nothing has no buffer,
# and the address is 0. The flush is C code, called on an aligned stack;
# it keeps EBX, ESI, EDI and EBP, and the arguments are read after it.
        .weak t01__flush_stdout
.macro t01__flush
        movl $t01__flush_stdout, %eax
        testl %eax, %eax
        jz 1f
        pushl %ebp
        movl %esp, %ebp
        andl $-16, %esp
        call *%eax
        movl %ebp, %esp
        popl %ebp
1:
.endm

# After t01__enter the first argument lies at 20(%esp).
.macro t01__enter
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movl t01_launch, %esi
        xorl %edi, %edi
.endm

.macro t01__leave
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        ret
.endm

.macro t01__function name, flush=0
        .text
        .globl \name
        .type \name, @function
\name:
        .if \flush
        t01__flush
        .endif
        t01__enter
.endm

.macro t01__arg n, reg
        movl (20+4*\n)(%esp), %\reg
.endm

# ---- program end, text

t01__function t01_exit, flush=1
        t01__arg 0, eax
        t01_exit eax

# The end without the flush, for the C library's _exit.
t01__function t01__exit_now
        t01__arg 0, eax
        t01_exit eax

t01__function t01_write, flush=1
        t01__arg 0, ebx
        t01__arg 1, ecx
        testl %ecx, %ecx                # a count below 1 would read no block end
        jle 1f
        t01_write ebx, ecx
1:      t01__leave

t01__function t01_print, flush=1
        t01__arg 0, ebx
        t01_print_at ebx
        t01__leave

t01__function t01_puts, flush=1
        t01__arg 0, ebx
        t01_print_at ebx
        t01_print "\n"
        t01__leave

t01__function t01_putc, flush=1
        t01__arg 0, eax
        t01_putc eax
        t01__leave

# ---- the command line

t01__function t01_usage, flush=1
        t01_usage

t01__function t01_arg_count
        t01__arg 0, eax
        t01_arg_count eax, eax
        t01__leave

t01__function t01_cmdline
        t01__arg 0, ebx
        t01__arg 1, ecx
        t01_cmdline ebx, ecx, len=eax
        movb $0, (%ebx,%eax)
        t01__leave

# The queries whose operands depend on the entry's flags, one function per
# form; start_main.c chooses. Arguments: entry, then k (repeatable entries),
# then the rest. `given` comes back in EDX (1 or 0), a length or a value in
# ECX; the registers are preset for an argument that is not there.

t01__function t01__print, flush=1
        t01__arg 0, eax
        t01_arg_print eax
        t01__leave

t01__function t01__print_k, flush=1
        t01__arg 0, eax
        t01__arg 1, ebx
        t01_arg_print eax, k=ebx
        t01__leave

t01__function t01__print_value, flush=1
        t01__arg 0, eax
        t01_arg_print_value eax
        t01__leave

t01__function t01__print_value_k, flush=1
        t01__arg 0, eax
        t01__arg 1, ebx
        t01_arg_print_value eax, k=ebx
        t01__leave

# Switches: the result is `given`.
t01__function t01__switch_given
        t01__arg 0, eax
        movl $0, %edx
        t01_arg_switch eax, given=edx
        movl %edx, %eax
        t01__leave

t01__function t01__switch_given_k
        t01__arg 0, eax
        t01__arg 1, ebx
        movl $0, %edx
        t01_arg_switch eax, given=edx, k=ebx
        movl %edx, %eax
        t01__leave

# Numbers: (entry, [k,] int *value); the result is `given`.
t01__function t01__number
        t01__arg 0, eax
        t01__arg 1, ebx
        movl (%ebx), %ecx
        t01_arg_number eax, ecx
        movl %ecx, (%ebx)
        movl $1, %eax
        t01__leave

t01__function t01__number_given
        t01__arg 0, eax
        t01__arg 1, ebx
        movl (%ebx), %ecx
        movl $0, %edx
        t01_arg_number eax, ecx, given=edx
        movl %ecx, (%ebx)
        movl %edx, %eax
        t01__leave

t01__function t01__number_given_k
        t01__arg 0, eax
        t01__arg 2, ebp
        movl (%ebp), %ecx
        t01__arg 1, ebx
        movl $0, %edx
        t01_arg_number eax, ecx, given=edx, k=ebx
        movl %ecx, (%ebp)
        movl %edx, %eax
        t01__leave

# Texts: (entry, [k,] buffer, size), for entries of the types text, args
# and cmdline. The copy is counted, its length into ECX, which stays -1
# when there is no argument; so the presence is dropped (the zero
# register) and a 0 byte is put behind the text here.
.macro t01__text_tail
        cmpl $0, %ecx
        jl 1f
        movb $0, (%ebp,%ecx)
1:      movl %ecx, %eax
        t01__leave
.endm

.macro t01__text_args k
        t01__arg 0, eax
        .ifb \k
        t01__arg 1, ebp
        t01__arg 2, edx
        .else
        t01__arg 1, ebx
        t01__arg 2, ebp
        t01__arg 3, edx
        .endif
        movl $-1, %ecx
.endm

t01__function t01__text
        t01__text_args
        t01_arg_cmdline eax, ebp, edx, len=ecx
        t01__text_tail

t01__function t01__text_k
        t01__text_args k
        t01_arg_cmdline eax, ebp, edx, len=ecx, k=ebx
        t01__text_tail

t01__function t01__text_given
        t01__text_args
        t01_arg_text eax, ebp, edx, len=ecx, given=zero
        t01__text_tail

t01__function t01__text_given_k
        t01__text_args k
        t01_arg_text eax, ebp, edx, len=ecx, given=zero, k=ebx
        t01__text_tail

# Files: (entry, [k,] mode, slot); the result is `given`.
t01__function t01__file, flush=1
        t01__arg 0, eax
        t01__arg 1, ecx
        t01__arg 2, ebx
        t01_arg_file eax, ecx, ebx
        movl $1, %eax
        t01__leave

t01__function t01__file_given, flush=1
        t01__arg 0, eax
        t01__arg 1, ecx
        t01__arg 2, ebx
        movl $0, %edx
        t01_arg_file eax, ecx, ebx, given=edx
        movl %edx, %eax
        t01__leave

t01__function t01__file_given_k, flush=1
        t01__arg 0, eax
        t01__arg 1, ebp
        t01__arg 2, ecx
        t01__arg 3, ebx
        movl $0, %edx
        t01_arg_file eax, ecx, ebx, given=edx, k=ebp
        movl %edx, %eax
        t01__leave

# A definition of the option table whose stream lies at the argument.
t01__function t01__define
        t01__arg 0, edi
        call *(%esi)
        t01__leave

# ---- files

t01__function t01_fopen, flush=1
        t01__arg 0, ebx
        t01__arg 1, ecx
        t01__arg 2, edx
        shll $3, %edx                   # the stream carries the mode shifted
        t01_fopen ebx, ecx, edx
        t01__leave

t01__function t01_fclose, flush=1
        t01__arg 0, ecx
        t01_fclose ecx
        t01__leave

t01__function t01_fread
        t01__arg 0, ecx
        t01__arg 1, ebx
        t01__arg 2, edx
        t01_fread ecx, ebx, edx, count=eax
        t01__leave

t01__function t01_fwrite
        t01__arg 0, ecx
        t01__arg 1, ebx
        t01__arg 2, edx
        t01_fwrite ecx, ebx, edx, count=eax
        t01__leave

# ---- containers, jumps, memory

t01__function t01_packed_size
        t01__arg 0, ebx
        t01_packed_size ebx, result=eax
        t01__leave

t01__function t01_unpack
        t01__arg 0, ebx
        t01__arg 1, ecx
        t01__arg 2, edx
        t01_unpack ecx, ebx, edx, result=eax
        t01__leave

# (to_absolute, block, length, base, offset, limit)
t01__function t01_convert_jumps
        t01__arg 0, eax
        t01__arg 1, ebx
        t01__arg 2, ecx
        t01__arg 3, edx
        t01__arg 4, ebp
        t01__arg 5, edi
        pushl %edi                      # the limit: EDI must be 0 at the call
        xorl %edi, %edi
        t01_call
        t01_num 0xffffff
        t01_num 7
        t01_num 3
        t01_reg eax
        t01_num 2
        t01_reg ecx
        t01_ptr ebx
        t01_reg edx
        t01_reg ebp
        t01_stack 1
        t01_resreg eax
        t01_end
        addl $4, %esp
        t01__leave

t01__function t01_malloc, flush=1
        t01__arg 0, eax
        t01_malloc eax, eax
        t01__leave

t01__function t01_nop
        t01_nop
        t01__leave

# ---- waiting, keys, console, time

t01__function t01__sleep, flush=1
        t01__arg 0, eax
        t01__arg 1, ecx
        t01_sleep eax, exponent=ecx
        t01__leave

t01__function t01_key, flush=1
        t01_key eax
        t01__leave

t01__function t01_key_poll, flush=1
        t01_key_poll eax
        t01__leave

t01__function t01_locate, flush=1
        t01__arg 0, eax
        t01__arg 1, ecx
        t01_locate eax, ecx
        t01__leave

t01__function t01_color, flush=1
        t01__arg 0, eax
        t01__arg 1, ecx
        movl $1, t01__colors_set
        t01_color eax, ecx
        t01__leave

# Set once the application chose colours: the C library's end puts the
# terminal's own back.
        .data
        .globl t01__colors_set
        .balign 4
t01__colors_set:
        .long 0

t01__function t01_cls, flush=1
        t01_cls
        t01__leave

t01__function t01_console_check, flush=1
        t01__arg 0, eax
        t01__arg 1, ecx
        t01_console_check eax, ecx
        t01__leave

t01__function t01_time
        t01_time eax
        t01__leave

# ---- runtime extensions

t01__function t01_rtx_query
        t01__arg 0, eax
        t01_rtx_query eax, eax
        t01__leave

t01__function t01_rtx_write
        t01__arg 0, eax
        t01__arg 1, ebx
        t01__arg 2, ecx
        t01_rtx_write eax, ebx, ecx, eax
        t01__leave

t01__function t01_rtx_read
        t01__arg 0, ebx
        t01__arg 1, ecx
        t01_rtx_read ebx, ecx, eax
        t01__leave

t01__function t01_rtx_isatty
        t01__arg 0, eax
        t01_rtx_isatty eax, eax
        t01__leave

t01__function t01_rtx_alloc
        t01__arg 0, eax
        t01_rtx_alloc eax, eax
        t01__leave

# The 64-bit result in EDX:EAX, as C returns it.
t01__function t01_rtx_clock
        t01__arg 0, eax
        t01_rtx_clock eax, eax, edx
        t01__leave

t01__function t01_rtx_console_size
        t01_rtx_console_size eax, ecx
        t01__arg 0, ebx
        movl %eax, (%ebx)
        t01__arg 1, ebx
        movl %ecx, (%ebx)
        t01__leave

t01__function t01_rtx_open
        t01__arg 0, ebx
        t01__arg 1, ecx
        t01_rtx_open ebx, ecx, eax
        t01__leave

t01__function t01_rtx_seek
        t01__arg 0, eax
        t01__arg 1, ebx
        t01__arg 2, ecx
        t01_rtx_seek eax, ebx, ecx, eax
        t01__leave
