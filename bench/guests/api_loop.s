# The API call benchmark's guest: EAX calls of service 0 (the minimal call:
# one nibble behind the CALL), then the return to the exit stub. The image
# header that sets EAX is written by the benchmark.
        .text
1:      testl   %eax, %eax
        jz      2f
        call    *(%esi)
        .byte   0x00                    # service 0
        decl    %eax
        jmp     1b
2:      ret
