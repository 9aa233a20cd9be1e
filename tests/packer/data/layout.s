# Two code sections, initialised data, read-only data, .bss and a common
# symbol, with every kind of reference the packer settles. The offsets in
# the comments are where the packer must put things (t01pack_test.cpp).
        .text
        .globl _start, far_func
        .byte 0x90, 0x90, 0x90, 0x90    # code 0..3
_start:                                 # code 4: the entry
        call far_func                   # 4: PC-relative, to the other section
        mov $data_word, %eax            # 9: field 0xa = data 4, base 1
        mov $_start, %ebx               # 0xe: field 0xf = code 4, base 0
        mov $bss_word, %ecx             # 0x13: field 0x14 = data 16, base 1
        mov $common_word, %edx          # 0x18: field 0x19 = data 20, base 1
        ret                             # 0x1d; .text is 30 bytes

        .section .text.more, "ax"
        .balign 16
far_func:                               # code 0x20 (.text padded with NOPs)
        jmp _start                      # 0x20: field 0x21, to code 4

        .section .rodata
        .balign 4
        .ascii "RO"                     # data 12..13

        .data
        .balign 4
        .long 0x11111111                # data 0
data_word:
        .long far_func                  # data 4 = code 0x20, base 0
        .long data_word                 # data 8 = data 4, base 1

        .bss
        .balign 4
bss_word:
        .long 0                         # data 16

        .comm common_word, 4, 4         # data 20

        .section .note.GNU-stack, "", @progbits
