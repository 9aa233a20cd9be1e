/*
 * The machine-level pieces between the runtime and the application's code.
 *
 * The application is i386 code running in this process on our one thread,
 * with its stack in guest_memory. Three pieces live here:
 *
 * launch_guest (LaunchRecord*): loads the application's start registers from
 *   the record and "returns" through the word below stack_top, which holds
 *   the entry address. ESP ends at stack_top, whose word is the address of
 *   exit_stub, so an entry routine that returns lands there. The runtime's
 *   own stack is never used again.
 *
 * api_entry: what the application calls (through the record's first word).
 *   PUSHAD leaves the caller's eight registers on its own stack as a
 *   SavedRegisters frame with the return word directly above; c_api gets a
 *   pointer to that frame. The C++ code behind c_api runs on the
 *   application's stack and assumes what the i386 System V ABI promises at a
 *   call: ESP 16-byte aligned and the direction flag clear. The caller gives
 *   us neither, so we realign below the frame and clear DF, and give the
 *   caller its DF back afterwards. Only DF is restored: the API fixes no
 *   other flag, and a full POPFD costs about as much as the rest of a
 *   minimal call. The flags word is pushed below the saved registers so the
 *   frame layout the services see stays exactly PUSHAD's. POPAD skips the
 *   ESP word, so a service writing "ESP" changes nothing.
 *
 * exit_stub: EXIT_STUB_SIZE (eleven) bytes, XOR EDI,EDI; CALL api_entry;
 *   then the parameter bytes 0x40 0x90 0x90 0x90, which read as service 4
 *   (program end) with code 0. The stream reader fetches 8 bytes from the
 *   parameters on, so four more readable bytes follow.
 */
#include "runtime/launch/record_offsets.h"

        .text

        .globl  launch_guest
        .type   launch_guest, @function
launch_guest:
        movl    4(%esp), %esi           /* the LaunchRecord: ESI's start value */
        movl    LAUNCH_RECORD_STACK_TOP(%esi), %esp
        subl    $4, %esp                /* the entry address word */
        movl    LAUNCH_RECORD_EAX(%esi), %eax
        movl    LAUNCH_RECORD_ECX(%esi), %ecx
        movl    LAUNCH_RECORD_EDX(%esi), %edx
        movl    LAUNCH_RECORD_EBX(%esi), %ebx
        movl    LAUNCH_RECORD_EBP(%esi), %ebp
        movl    LAUNCH_RECORD_EDI(%esi), %edi
        cld
        ret                             /* to the entry, ESP = stack_top */
        .size   launch_guest, .-launch_guest

        .globl  api_entry
        .type   api_entry, @function
        .p2align 4
api_entry:
        pushal
        movl    %esp, %ebx              /* SavedRegisters; EBX survives c_api */
        pushfl                          /* the caller's flags, below the frame */
        cld
        andl    $-16, %esp
        subl    $12, %esp
        pushl   %ebx                    /* ESP is 16-aligned at the call */
        call    c_api@PLT               /* resolved to a direct call at link time */
        testb   $0x04, -3(%ebx)         /* DF is bit 10 of the flags word */
        jz      1f
        std
1:      movl    %ebx, %esp
        popal
        ret
        .size   api_entry, .-api_entry

        .globl  exit_stub
        .type   exit_stub, @object
exit_stub:
        .byte   0x31, 0xff              /* xor %edi, %edi */
        .byte   0xe8                    /* call api_entry */
        .long   api_entry - (. + 4)
        .byte   0x40, 0x90, 0x90, 0x90  /* service 4, code 0 */
        .if     . - exit_stub - EXIT_STUB_SIZE
        .error  "the exit stub is not EXIT_STUB_SIZE bytes long"
        .endif
        .size   exit_stub, EXIT_STUB_SIZE
        .byte   0x90, 0x90, 0x90, 0x90  /* read ahead, never used */

        .section .note.GNU-stack,"",@progbits
