# The text output benchmark's guest: EAX calls of func5 writing one
# character each (5, 4, mode 0, 5, count 1, 'a').
        .text
1:      testl   %eax, %eax
        jz      2f
        call    *(%esi)
        .byte   0x54, 0x05, 0x1c, 0x61
        decl    %eax
        jmp     1b
2:      ret
