# The members of the link test's archive, one per --defsym: FINISH needs
# CHAINED, which stands before it in the archive; UNUSED refers to a
# symbol that nothing defines and must not be taken.
        .include "t01api.inc"
        .text
.ifdef CHAINED
        .globl chained
chained:
        t01_print "chained from a member\n"
        incl shared_count
        ret
.endif
.ifdef FINISH
        .globl finish
finish:
        call chained
        t01_print "finish from an archive member\n"
        ret
.endif
.ifdef UNUSED
        .globl unused
unused:
        call nowhere
        ret
.endif
