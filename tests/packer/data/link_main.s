# Linked with link_other.s and the archive of link_members.s: calls and
# data across objects, a common symbol that the other object declares
# larger, a weak definition that the other object's strong one replaces,
# a weak reference that nothing defines (0), and members of the archive
# taken because they are needed. The output is checked by t01pack_test.cpp.
        .include "t01api.inc"
        .text
        .globl _start
_start:
        call greet                      # in link_other.o
        movl $label_text, %eax          # the strong definition wins
        t01_print_at eax
        movl $maybe, %eax               # weak, defined nowhere: 0
        testl %eax, %eax
        jnz 1f
        t01_print "no maybe\n"
1:      incl shared_count
        call finish                     # an archive member
        movl shared_count, %eax
        t01_exit eax

        .weak maybe
        .comm shared_count, 4, 4

        .data
        .weak label_text
label_text:
        .asciz "weak text\n"
