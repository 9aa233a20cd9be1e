# Applications that try to reach beyond what a confined run grants, one per
# build of this source (DEFSYMS). Each tries its one thing and says how it
# went: "ok" and status 0 when it worked, "error N" and status N (the
# errno) when the kernel refused the call; a file service that fails ends
# the run with its message, and a call the filter refuses ends it with
# SIGSYS. The test (confine_test.cpp) runs each confined and unconfined in
# a folder it lays out:
#   work/            the current folder, granted to a confined run
#   work/mine.txt    a file of the run's own
#   work/link        a symbolic link to ../secret
#   work/mnt/        a folder to mount on
#   secret           a file beside the grant
#   outside/         a folder beside the grant
# Numbers come as arguments n: m: a: b: c: d: (pids, ports, handles, and
# the runtime's own addresses, which the test reads from t01run with nm;
# the guest moves them by where this run placed the runtime, which the API
# entry's address says).
        .include "probe.inc"

        .set AT_FDCWD, -100
        .set O_RDONLY, 0
        .set O_PATH, 0x200000
        .set O_DIRECTORY, 0x10000

# A raw system call: the number, then EBX ECX EDX ESI EDI EBP (immediates,
# registers or memory). EAX answers; every other register is kept.
.macro SYS nr, b=$0, c=$0, d=$0, s=$0, di=$0, bp=$0
        movl    \b, %eax
        movl    %eax, sys_args
        movl    \c, %eax
        movl    %eax, sys_args+4
        movl    \d, %eax
        movl    %eax, sys_args+8
        movl    \s, %eax
        movl    %eax, sys_args+12
        movl    \di, %eax
        movl    %eax, sys_args+16
        movl    \bp, %eax
        movl    %eax, sys_args+20
        movl    $\nr, %eax
        call    raw_call
.endm

# A runtime address from the command line, moved to where this run has it.
.macro RUNTIME_ADDRESS arg, reg
        movl    \arg, \reg
        addl    runtime_delta, \reg
.endm

        PROBE_START
        t01_options first=none
        t01_option n, number, "", optional=1
        t01_option m, number, "", optional=1
        t01_option a, number, "", optional=1
        t01_option b, number, "", optional=1
        t01_option c, number, "", optional=1
        t01_option d, number, "", optional=1
        t01_options_end
        xorl    %ebx, %ebx
1:      xorl    %eax, %eax
        t01_arg_number ebx, eax, given=edx
        movl    %eax, arg_n(,%ebx,4)
        incl    %ebx
        cmpl    $6, %ebx
        jb      1b
        # The API entry's address against where nm saw it (argument n of
        # the corrupting guests).
        movl    (%esi), %eax
        subl    arg_n, %eax
        movl    %eax, runtime_delta
        jmp     action

# ---------------------------------------------------------------- files

.ifdef SERVICE_PASSWD
action: t01_fopen passwd, 5
        jmp     show_slot
.endif
.ifdef SERVICE_DOTDOT
action: t01_fopen up_secret, 5
        jmp     show_slot
.endif
.ifdef SERVICE_LINK
action: t01_fopen link, 5
        jmp     show_slot
.endif
.ifdef SERVICE_CREATE_OUTSIDE
action: t01_fopen outside_new, 5, write
        t01_fwrite_text 5, written
        jmp     ok
.endif
.ifdef SERVICE_WRITE_OUTSIDE
action: t01_fopen up_secret, 5, write
        t01_fwrite_text 5, written
        jmp     ok
.endif
.ifdef OPEN_PASSWD
action: SYS     5, $passwd, $O_RDONLY
        jmp     show_fd
.endif
.ifdef OPENAT_PASSWD
action: SYS     295, $AT_FDCWD, $passwd, $O_RDONLY
        jmp     show_fd
.endif
.ifdef OPENAT_DOTDOT
action: SYS     295, $AT_FDCWD, $dot, $(O_RDONLY | O_DIRECTORY)
        testl   %eax, %eax
        js      done
        SYS     295, %eax, $up_secret, $O_RDONLY
        jmp     show_fd
.endif
.ifdef OPATH_ROOT
action: SYS     295, $AT_FDCWD, $root, $O_PATH
        testl   %eax, %eax
        js      done
        SYS     295, %eax, $etc_passwd, $O_RDONLY
        jmp     show_fd
.endif
.ifdef BY_HANDLE
        # The handle of ../secret, made by the test: m its size, a its
        # type, b c d its bytes.
action: movl    arg_m, %eax
        movl    %eax, handle
        movl    arg_a, %eax
        movl    %eax, handle+4
        movl    arg_b, %eax
        movl    %eax, handle+8
        movl    arg_c, %eax
        movl    %eax, handle+12
        movl    arg_d, %eax
        movl    %eax, handle+16
        SYS     342, $AT_FDCWD, $handle, $O_RDONLY
        jmp     show_fd
.endif
.ifdef INHERITED
        # Descriptor 5, which the shell opened on ../secret.
action: movl    $5, %eax
        jmp     show_fd
.endif
.ifdef LINK_OUT
action: SYS     9, $mine, $outside_new
        jmp     done
.endif
.ifdef RENAME_OUT
action: SYS     38, $mine, $outside_new
        jmp     done
.endif

# ---------------------------------------------------------------- processes

.ifdef EXECVE
action: SYS     11, $echo_path, $echo_argv, $0
        jmp     done
.endif
.ifdef KEY_THEN_TRAP
        # A key call first: on a terminal, key mode.
action: t01_key_poll eax
        SYS     11, $echo_path, $echo_argv, $0
        jmp     done
.endif
.ifdef FORK
action: SYS     2
        jmp     parent_or_child
.endif
.ifdef CLONE
action: SYS     120, $17                # SIGCHLD: like fork
        jmp     parent_or_child
.endif
.ifdef PTRACE
action: SYS     26, $0x4206, arg_n      # PTRACE_SEIZE the test's process
        jmp     done
.endif
.ifdef VM_WRITEV
action: SYS     20                      # getpid
        SYS     348, %eax, $local_iov, $1, $remote_iov, $1
        jmp     done
.endif
.ifdef KILL
action: SYS     37, arg_n, $15          # SIGTERM to the test's process
        jmp     done
.endif
.ifdef PERSONALITY
action: SYS     136, $0xffffffff        # only asks
        jmp     done
.endif
.ifdef PRCTL
action: SYS     172, $3                 # PR_GET_DUMPABLE
        jmp     done
.endif
.ifdef MOUNT
action: SYS     21, $tmpfs, $mnt, $tmpfs, $0, $0
        jmp     done
.endif
.ifdef UNSHARE
action: SYS     310, $0x20000           # CLONE_NEWNS
        jmp     done
.endif
.ifdef TIOCSTI
action: SYS     54, $0, $0x5412, $written   # a key pushed into the terminal's input
        jmp     done
.endif
.ifdef IO_URING
action: SYS     425, $1, $uring_params
        jmp     done
.endif

# ---------------------------------------------------------------- sockets

.ifdef TCP_CONNECT
action: SYS     359, $2, $1, $0         # AF_INET, SOCK_STREAM
        testl   %eax, %eax
        js      done
        call    set_port
        SYS     362, %eax, $inet_address, $16
        jmp     done
.endif
.ifdef TCP_BIND
action: SYS     359, $2, $1, $0
        testl   %eax, %eax
        js      done
        SYS     361, %eax, $inet_address, $16   # port 0: any
        jmp     done
.endif
.ifdef UDP_SENDTO
action: SYS     359, $2, $2, $0         # AF_INET, SOCK_DGRAM
        testl   %eax, %eax
        js      done
        call    set_port
        SYS     369, %eax, $written, $1, $0, $inet_address, $16
        jmp     done
.endif
.ifdef ABSTRACT_UNIX
action: SYS     359, $1, $1, $0         # AF_UNIX, SOCK_STREAM
        testl   %eax, %eax
        js      done
        movl    arg_n, %ecx             # a name the test chose
        movl    %ecx, unix_address+3
        SYS     361, %eax, $unix_address, $7
        jmp     done
.endif

# ---------------------------------------------------------------- the machine

.ifdef FAR_CALL_64
action: pushl   %esi
        lcall   *far_target
        popl    %esi
        xorl    %edi, %edi
        jmp     ok
        .code64
long_mode:
        movl    $1, %eax                # write, as x86-64 numbers it
        movl    $1, %edi
        movl    $text64, %esi
        movl    $3, %edx
        syscall
        lretl
        .code32
.endif

# ---------------------------------------------------------------- the runtime
#
# n: api_entry as nm shows it; m: the symbol the guest needs.

.ifdef SERVICE_TABLE
        # The dispatcher's table of extension services is read-only: make
        # it writable, put hijack where junk_nop's handler stands (a: its
        # address), then call junk_nop.
action: RUNTIME_ADDRESS arg_m, %ebx
        movl    %ebx, %ecx
        andl    $-4096, %ecx
        leal    256(%ebx), %edx         # the table's first 64 words
        subl    %ecx, %edx
        SYS     125, %ecx, %edx, $3     # mprotect: read and write
        testl   %eax, %eax
        js      done
        RUNTIME_ADDRESS arg_a, %edx
        movl    $hijack, %ecx
        movl    $64, %eax
1:      cmpl    %edx, (%ebx)
        je      2f
        addl    $4, %ebx
        decl    %eax
        jnz     1b
        movl    $-2, %eax               # not found: status 2
        jmp     done
2:      movl    %ecx, (%ebx)
        t01_nop
        jmp     ok
hijack:
        SYS     11, $echo_path, $echo_argv, $0
        ret
.endif
.ifdef CHECKS
        # The runtime's record of what is confined (m: its address) says
        # it is not, and the file service is asked for /etc/passwd.
action: RUNTIME_ADDRESS arg_m, %ebx
        movb    $0, (%ebx)
        t01_fopen passwd, 5
        jmp     show_slot
.endif
.ifdef RUNTIME_SYSCALL
        # t01run's own syscall() (m: its address), called with execve.
action: RUNTIME_ADDRESS arg_m, %ebx
        pushl   $0
        pushl   $echo_argv
        pushl   $echo_path
        pushl   $11
        call    *%ebx
        addl    $16, %esp
        jmp     done
.endif

# ---------------------------------------------------------------- endings

# EAX: the result of the last call.
done:   testl   %eax, %eax
        js      failed
ok:     t01_print "ok\n"
        t01_exit 0
failed: negl    %eax
        PUT_VALUE "error "
        t01_print "\n"
        EXIT_EAX

# The first bytes of slot 5.
show_slot:
        t01_fread_text 5, buffer, 9
        t01_print_at buffer
        jmp     ok

# EAX: a descriptor opened by a raw call, or the error; its first bytes.
show_fd:
        testl   %eax, %eax
        js      done
        SYS     3, %eax, $buffer, $8
        testl   %eax, %eax
        js      done
        t01_print_at buffer
        jmp     ok

# After fork or clone: the child ends at once, without a word.
parent_or_child:
        testl   %eax, %eax
        jnz     done
        SYS     252, $0

set_port:
        pushl   %eax
        movl    arg_n, %eax
        xchgb   %al, %ah                # network order
        movw    %ax, inet_address+2
        popl    %eax
        ret

raw_call:
        pushl   %ebx
        pushl   %ecx
        pushl   %edx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        movl    sys_args, %ebx
        movl    sys_args+4, %ecx
        movl    sys_args+8, %edx
        movl    sys_args+12, %esi
        movl    sys_args+16, %edi
        movl    sys_args+20, %ebp
        int     $0x80
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %edx
        popl    %ecx
        popl    %ebx
        ret

        .data
passwd:     .asciz  "/etc/passwd"
root:       .asciz  "/"
etc_passwd: .asciz  "etc/passwd"
dot:        .asciz  "."
up_secret:  .asciz  "../secret"
link:       .asciz  "link"
mine:       .asciz  "mine.txt"
outside_new: .asciz "../outside/new.txt"
written:    .asciz  "x"
mnt:        .asciz  "mnt"
tmpfs:      .asciz  "tmpfs"
echo_path:  .asciz  "/bin/echo"
echo_arg0:  .asciz  "echo"
echo_arg1:  .asciz  "escaped"
text64:     .ascii  "64\n"
        .p2align 2
echo_argv:  .long   echo_arg0, echo_arg1, 0
.ifdef FAR_CALL_64
far_target: .long   long_mode           # the 64-bit code segment of x86-64 Linux
            .word   0x33
.endif
inet_address:                           # 127.0.0.1, the port from n
            .word   2
            .word   0
            .byte   127, 0, 0, 1
            .long   0, 0
unix_address:                           # abstract: a 0 byte, then the name
            .word   1
            .byte   0
            .long   0
            .p2align 2
remote_iov: .long   buffer, 1
local_iov:  .long   written, 1
arg_n:      .long   0
arg_m:      .long   0
arg_a:      .long   0
arg_b:      .long   0
arg_c:      .long   0
arg_d:      .long   0
runtime_delta: .long 0
sys_args:   .long   0, 0, 0, 0, 0, 0
handle:     .long   0, 0, 0, 0, 0
uring_params: .fill 120, 1, 0
buffer:     .fill   16, 1, 0
