# Containers and memory as an application uses them. The file named first
# is read whole into memory as it is (run it with -noadc so that it stays
# packed); then:
#   size=   junk_pakk 1: the container's decoded size, or -1
#   decode= junk_pakk 2 into memory from junk_malloc (when the size is above 0)
#   out:F   writes the decoded bytes to F
#   x       takes them for code: converts its jumps to absolute form (a
#           region at 0x1000, the block at 0x1010) and back, printing the
#           counts and the first call's absolute operand, then calls it
#   a       allocations instead: 0, 0, 1 and 17 bytes (distinct, aligned,
#           printed as distances), then 3 MiB whose last byte becomes a RET
#           that is called
        .include "probe.inc"

.macro MALLOC size
        t01_call
        t01_num 0xffffff
        t01_num 8
        t01_num 0
        t01_num \size
        t01_resreg eax
        t01_end
.endm

        PROBE_START
        t01_call
        t01_num 6
        t01_nib 5
        t01_num 0
        t01_num 9               # in, optional
        t01_num 13              # out, optional
        ENTRY   1, x, 2
        ENTRY   1, a, 2
        t01_num 4
        t01_end
        t01_call
        t01_num 6
        t01_unum 3
        t01_dest ecx
        t01_end
        testl   %ecx, %ecx
        jnz     allocations

        t01_call                        # in, into slot 4
        t01_num 6
        t01_unum 0
        t01_dest ecx
        t01_num 0
        t01_num 4
        t01_end
        t01_call                        # all of it
        t01_num 0xffffff
        t01_num 4
        t01_num 0
        t01_num 4
        t01_num 2
        t01_num 0x100000
        t01_resreg ebx
        t01_ptr ebp
        t01_end
        movl    %ebx, v_length

        t01_call
        t01_num 0xffffff
        t01_num 7
        t01_num 1
        t01_ptr ebp
        t01_resreg eax
        t01_end
        movl    %eax, v_size
        PUT_VALUE "size="
        testl   %eax, %eax
        jle     done
        movl    %eax, %ecx
        t01_call
        t01_num 0xffffff
        t01_num 8
        t01_num 0
        t01_reg ecx
        t01_resreg eax
        t01_end
        movl    %eax, v_memory
        movl    v_length, %ecx
        t01_call
        t01_num 0xffffff
        t01_num 7
        t01_num 2
        t01_reg ecx
        t01_ptr ebp
        t01_ptr eax
        t01_resreg edx
        t01_end
        movl    %edx, %eax
        PUT_VALUE " decode="

        t01_call                        # out, written by the file entry's slot 5
        t01_num 6
        t01_unum 1
        t01_dest ecx
        t01_num 3
        t01_num 5
        t01_end
        testl   %ecx, %ecx
        jz      1f
        movl    v_size, %ecx
        movl    v_memory, %eax
        t01_call
        t01_num 0xffffff
        t01_num 4
        t01_num 3
        t01_num 5
        t01_num 2
        t01_reg ecx
        t01_ptr eax
        t01_end
1:
        t01_call
        t01_num 6
        t01_unum 2
        t01_dest ecx
        t01_end
        testl   %ecx, %ecx
        jz      done
        movl    v_memory, %eax
        movl    v_size, %ecx
        leal    0x10(%ecx), %edx
        t01_call                        # to absolute form
        t01_num 0xffffff
        t01_num 7
        t01_num 3
        t01_num 1
        t01_num 2
        t01_reg ecx
        t01_ptr eax
        t01_num 0x1000
        t01_num 0x10
        t01_reg edx
        t01_resreg ebx
        t01_end
        movl    %ebx, %eax
        PUT_VALUE " absolute="
        movl    v_memory, %eax
        movl    1(%eax), %eax
        PUT_VALUE " operand="
        movl    v_memory, %eax
        t01_call                        # and back
        t01_num 0xffffff
        t01_num 7
        t01_num 3
        t01_num 0
        t01_num 2
        t01_reg ecx
        t01_ptr eax
        t01_num 0x1000
        t01_num 0x10
        t01_reg edx
        t01_resreg ebx
        t01_end
        movl    %ebx, %eax
        PUT_VALUE " relative="
        pushl   %esi
        call    *v_memory
        popl    %esi
        xorl    %edi, %edi
        PUT_VALUE " ran="
done:   t01_print "\n"
        ret

allocations:
        MALLOC  0
        movl    %eax, %ebx
        MALLOC  0
        movl    %eax, %ecx
        MALLOC  1
        movl    %eax, %edx
        MALLOC  17
        subl    %edx, %eax              # distances between the blocks
        subl    %ecx, %edx
        subl    %ebx, %ecx
        pushl   %eax
        movl    %ebx, %eax
        andl    $15, %eax
        PUT_VALUE "aligned="
        movl    %ecx, %eax
        PUT_VALUE " "
        movl    %edx, %eax
        PUT_VALUE " "
        popl    %eax
        PUT_VALUE " "
        MALLOC  0x300000
        movb    $0xc3, 0x2fffff(%eax)
        leal    0x2fffff(%eax), %eax
        call    *%eax
        t01_print " called"
        t01_print "\n"
        ret

        .data
v_length: .long 0
v_size:   .long 0
v_memory: .long 0
