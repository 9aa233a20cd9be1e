# Data as long as the runtime's data region holds: 3 MiB from the data's
# start to the end of the application's memory, less the 32 zero bytes
# that follow the last data block. With OVER, one byte more. Runs under
# t01run: status 0.
        .include "t01api.inc"
        .text
        .globl _start
_start:
        t01_exit 0

        .bss
        .skip 0x300000 - 32
.ifdef OVER
        .skip 1
.endif
