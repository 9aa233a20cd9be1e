# Writes "abcdef" to written.txt in slot 5, counted and unchecked (the call
# answers 6; the bytes may still wait in the runtime), prints "wrote 6",
# and then does not end by itself, one way per build of this source
# (DEFSYMS):
#   SLEEP        sleeps for ten minutes
#   KEY          waits for a key, then does what the others below say
#   NULL_WRITE   writes through a null pointer
#   UD2          meets an undefined instruction
#   BAD_POINTER  hands a service a text at address 16
#   STREAM       writes the 32-bit words 0, 1, 2, ... to words.bin in slot
#                6, counted and unchecked, for ever, and prints "." behind
#                every hundredth
# so that a signal or the fault ends the run.
        .include "probe.inc"
        PROBE_START
        t01_fopen name, 5, write
        t01_fwrite 5, six, 6, count=eax
        PUT_VALUE "wrote "
        t01_print "\n"
.ifdef SLEEP
        t01_sleep 600
.endif
.ifdef KEY
        t01_key eax
.endif
.ifdef NULL_WRITE
        movl    $0, %eax
        movl    $7, (%eax)
.endif
.ifdef UD2
        ud2
.endif
.ifdef BAD_POINTER
        movl    $16, %ecx
        t01_fwrite_text 5, ecx
.endif
.ifdef STREAM
        t01_fopen words, 6, write
        xorl    %ebx, %ebx
1:      movl    $100, %ecx
2:      movl    %ebx, word
        t01_fwrite 6, word, 4, count=eax
        incl    %ebx
        loop    2b
        t01_print "."
        jmp     1b
.endif
        t01_exit 3                      # never reached

        .data
name:   .asciz  "written.txt"
six:    .ascii  "abcdef"
words:  .asciz  "words.bin"
word:   .long   0
