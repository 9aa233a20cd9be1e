# Keys, the clock and waiting, steered by the command line:
#   (nothing)  waits for keys (option 3) and prints each code, up to "q"
#   f          makes a fault (a load from address 0) after the first key
#   i          stops at a breakpoint (int3, SIGTRAP) after the first key
#   p          polls n times (option 2) instead, printing every answer
#   t          prints the calendar time, twice
#   s          waits with exponent e and amount a, then prints "slept"
# Defaults: n 5, e 32, a 0.
        .include "probe.inc"

.macro GET_SWITCH e, var
        t01_call
        t01_num 6
        t01_unum \e, avoid=5
        t01_dest ecx
        t01_end
        movl    %ecx, \var
.endm

        PROBE_START
        t01_call
        t01_num 6
        t01_nib 5
        t01_nib 5               # nothing positional
        ENTRY   1, p, 2         # 0
        ENTRY   1, f, 2         # 1
        ENTRY   1, t, 2         # 2
        ENTRY   1, s, 2         # 3
        ENTRY   1, n, 1         # 4
        ENTRY   1, e, 1         # 5
        ENTRY   1, a, 1         # 6
        ENTRY   1, i, 2         # 7
        t01_num 4
        t01_end
        GET_SWITCH 0, v_p
        GET_SWITCH 1, v_f
        GET_SWITCH 2, v_t
        GET_SWITCH 3, v_s
        GET_NUMBER 4, v_n
        GET_NUMBER 5, v_e
        GET_NUMBER 6, v_a
        GET_SWITCH 7, v_i

        cmpl    $0, v_t
        je      1f
        .rept 2
        t01_call
        t01_num 0xffffff
        t01_num 13
        t01_num 0
        t01_dest eax
        t01_end
        PUT_VALUE "time "
        t01_print "\n"
        .endr
        ret

1:      cmpl    $0, v_s
        je      2f
        movl    v_e, %ecx
        movl    v_a, %edx
        t01_call
        t01_num 0xffffff
        t01_num 10
        t01_num 0
        t01_reg ecx
        t01_reg edx
        t01_end
        t01_print "slept\n"
        ret

2:      cmpl    $0, v_p
        je      wait_keys
poll:   t01_call
        t01_num 0xffffff
        t01_num 11
        t01_num 2
        t01_dest eax
        t01_end
        PUT_VALUE ""
        t01_print " "
        decl    v_n
        jg      poll
        t01_print "\n"
        ret

wait_keys:
        t01_call
        t01_num 0xffffff
        t01_num 11
        t01_num 3
        t01_dest eax
        t01_end
        PUT_VALUE ""
        t01_print " "
        cmpl    $0, v_f
        je      1f
        xorl    %eax, %eax
        movl    (%eax), %eax            # the application's own fault
1:      cmpl    $0, v_i
        je      1f
        int3
1:      cmpl    $'q', %eax
        jne     wait_keys
        t01_print "\n"
        ret

        .data
v_p:    .long   0
v_f:    .long   0
v_i:    .long   0
v_t:    .long   0
v_s:    .long   0
v_n:    .long   5
v_e:    .long   32
v_a:    .long   0
