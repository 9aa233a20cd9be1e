# File slots as an application uses them, steered by its command line:
#   in:FILE   opened by the file entry (mode o, slot s) and read in pieces
#             of n bytes with mode m and kind k, each piece printed as
#             count[bytes] (kind 2) or [text] (other kinds), until a piece
#             is empty
#   x         then writes "zz" into the slot it read from (counted, then
#             with a short write fatal)
#   out:FILE  opened by junk_fopen (mode wm, slot os) before the reading;
#             every piece read is written to it as it comes (a short write
#             fatal), then every w:TEXT twice, as a text and as a buffer of
#             its length (a short write fatal)
#   u         writes each w:TEXT once instead, as a text, nothing checked
#   e:N       ends the program behind the texts, the file still open:
#             with status N (0..255), -1 through the exit stub, -2 after
#             the usage text
# At the end slot s is closed twice and read once more (count -1).
# Defaults: n 10, m 0, k 2, s 4, o 0, os 5, wm 24.
        .include "probe.inc"

        PROBE_START
        t01_call
        t01_num 6
        t01_nib 5
        t01_num 0               # bare arguments go to in
        t01_num 9               # 0 in, optional
        ENTRY   1, out, 3, 3        # 1
        ENTRY   1, n, 1           # 2
        ENTRY   1, m, 1           # 3
        ENTRY   1, k, 1           # 4
        ENTRY   1, s, 1           # 5
        ENTRY   1, o, 1           # 6
        ENTRY   1, os, 1, 2        # 7
        ENTRY   1, wm, 1, 2        # 8
        ENTRY   3, w, 3           # 9, optional and repeatable
        ENTRY   1, x, 2           # 10
        ENTRY   1, e, 1           # 11
        ENTRY   1, u, 2           # 12
        t01_num 4
        t01_end

        GET_NUMBER 2, v_n
        GET_NUMBER 3, v_m
        GET_NUMBER 4, v_k
        GET_NUMBER 5, v_s
        GET_NUMBER 6, v_o
        GET_NUMBER 7, v_os
        GET_NUMBER 8, v_wm
        t01_call
        t01_num 6
        t01_unum 10
        t01_dest ecx
        t01_end
        movl    %ecx, v_x
        GET_NUMBER 11, v_e
        t01_call
        t01_num 6
        t01_unum 12
        t01_dest ecx
        t01_end
        movl    %ecx, v_u

        t01_print "open "
        movl    v_o, %eax
        movl    v_s, %edx
        t01_call
        t01_num 6
        t01_unum 0
        t01_dest ecx
        t01_reg eax
        t01_reg edx
        t01_end
        movl    %ecx, v_in
        movb    $0, name
        t01_call
        t01_num 6
        t01_unum 1
        t01_dest ecx
        t01_num 3
        t01_num 4096
        t01_ptr_addr name
        t01_end
        movl    %ecx, v_out
        testl   %ecx, %ecx
        jz      1f
        movl    v_wm, %eax
        movl    v_os, %edx
        t01_call
        t01_num 0xffffff
        t01_num 3
        t01_reg eax
        t01_reg edx
        t01_num 3
        t01_ptr_addr name
        t01_end
        t01_print "out "
1:
        cmpl    $0, v_in
        je      read_done

        t01_print "read:"
        movl    $100000, v_left
read_piece:
        movl    v_k, %eax
        cmpl    $2, %eax
        jne     read_text
        movl    v_m, %ecx
        movl    v_s, %edx
        movl    v_n, %ebx
        t01_call
        t01_num 0xffffff
        t01_num 4
        t01_reg ecx
        t01_reg edx
        t01_num 2
        t01_reg ebx
        t01_resreg eax
        t01_ptr ebp
        t01_end
        call    put_decimal
        testl   %eax, %eax
        jle     read_done
        cmpl    $0, v_out
        je      1f
        movl    v_os, %edx
        t01_call
        t01_num 0xffffff
        t01_num 4
        t01_num 3
        t01_reg edx
        t01_num 2
        t01_reg eax
        t01_ptr ebp
        t01_end
1:      movb    $0, (%ebp,%eax)
        t01_print "["
        t01_print_at ebp
        t01_print "]"
        jmp     read_next
read_text:
        movl    v_n, %ecx               # n + 1 zeros: no terminator comes with kinds above 3
        incl    %ecx
        jle     1f
2:      movb    $0, -1(%ebp,%ecx)
        loop    2b
1:      movl    v_m, %ecx
        movl    v_s, %edx
        movl    v_n, %ebx
        t01_call
        t01_num 0xffffff
        t01_num 4
        t01_reg ecx
        t01_reg edx
        t01_reg eax
        t01_reg ebx
        t01_ptr ebp
        t01_end
        cmpl    $0, v_out
        je      1f
        movl    v_os, %edx
        t01_call
        t01_num 0xffffff
        t01_num 4
        t01_num 3
        t01_reg edx
        t01_num 3
        t01_ptr ebp
        t01_end
1:      t01_print "["
        t01_print_at ebp
        t01_print "]"
        cmpb    $0, (%ebp)
        je      read_done
read_next:
        decl    v_left
        jnz     read_piece
read_done:

        cmpl    $0, v_x
        je      write_out
        movl    v_s, %edx
        t01_call
        t01_num 0xffffff
        t01_num 4
        t01_num 1
        t01_reg edx
        t01_num 3
        t01_resreg eax
        t01_ptr_addr zz
        t01_end
        PUT_VALUE " x"
        t01_call
        t01_num 0xffffff
        t01_num 4
        t01_num 3
        t01_reg edx
        t01_num 3
        t01_ptr_addr zz
        t01_end
        t01_print " after"

write_out:
        cmpl    $0, v_out
        je      close
        movl    v_os, %edx
        xorl    %ebx, %ebx
write_text:
        t01_call
        t01_num 6
        t01_unum 9
        t01_ptr ebx
        t01_dest ecx
        t01_num 3
        t01_num 4096
        t01_ptr_addr text
        t01_end
        testl   %ecx, %ecx
        jz      write_done
        t01_call
        t01_num 0xffffff
        t01_num 4
        t01_num 1
        t01_reg edx
        t01_num 3
        t01_resreg eax
        t01_ptr_addr text
        t01_end
        PUT_VALUE " w"
        cmpl    $0, v_u
        jne     1f
        t01_call
        t01_num 0xffffff
        t01_num 4
        t01_num 3
        t01_reg edx
        t01_num 2
        t01_reg eax
        t01_ptr_addr text
        t01_end
1:      incl    %ebx
        jmp     write_text
write_done:
        # e: end here, the file still open.
        movl    v_e, %eax
        cmpl    $-1, %eax
        je      1f
        cmpl    $-2, %eax
        je      2f
        cmpl    $-3, %eax
        je      3f
        EXIT_EAX
1:      ret                             # through the exit stub
2:      t01_call                        # the usage text
        t01_num 6
        t01_unum 63
        t01_end
3:      movl    v_os, %edx
        t01_call
        t01_num 0xffffff
        t01_num 2
        t01_num 0
        t01_reg edx
        t01_end

close:
        movl    v_s, %edx
        .rept 2
        t01_call
        t01_num 0xffffff
        t01_num 2
        t01_num 0
        t01_reg edx
        t01_end
        .endr
        t01_call
        t01_num 0xffffff
        t01_num 4
        t01_num 0
        t01_reg edx
        t01_num 2
        t01_num 10
        t01_resreg eax
        t01_ptr ebp
        t01_end
        PUT_VALUE " closed"
        t01_print "\n"
        ret

        .data
v_n:    .long   10
v_m:    .long   0
v_k:    .long   2
v_s:    .long   4
v_o:    .long   0
v_os:   .long   5
v_wm:   .long   24
v_x:    .long   0
v_u:    .long   0
v_e:    .long   -3
v_in:   .long   0
v_out:  .long   0
v_left: .long   0
zz:     .asciz  "zz"
        .bss
name:   .space  4096
text:   .space  4096
