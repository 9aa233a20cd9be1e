# Two objects, one per --defsym, with a COMDAT group of one signature
# each, as compilers write the thunks and inline functions that every
# object may carry. Only the copy of the object linked first counts: the
# two copies differ here, so that the output shows which one ran
# (t01pack_test.cpp). FIRST has _start and calls `shared` and `other`;
# SECOND has `other`, which calls `shared` too.
        .include "t01api.inc"
        .text
.ifdef FIRST
        .globl _start
_start:
        call shared
        call other
        t01_exit 0
.endif
.ifdef SECOND
        .globl other
other:
        call shared
        ret
.endif

        .section .text.shared, "axG", @progbits, shared, comdat
        .globl shared
        .hidden shared
shared:
.ifdef FIRST
        t01_print "the first object's copy\n"
.endif
.ifdef SECOND
        t01_print "the second object's copy\n"
.endif
        ret
        .section .note.GNU-stack, "", @progbits
