/*
 * The numbers launch.S shares with the C++ code, which it cannot see:
 * where launch_guest finds the LaunchRecord's words (byte offsets that
 * records.h checks against offsetof), and the exit stub's length (launch.S
 * checks its bytes against it; launch.h gives it to C++). Plain macros and
 * C comments, since the assembler's preprocessor reads this file too.
 */
#pragma once

#define LAUNCH_RECORD_API_ENTRY 0
#define LAUNCH_RECORD_EAX 4
#define LAUNCH_RECORD_ECX 8
#define LAUNCH_RECORD_EDX 12
#define LAUNCH_RECORD_EBX 16
#define LAUNCH_RECORD_STACK_TOP 20
#define LAUNCH_RECORD_EBP 24
#define LAUNCH_RECORD_ESI 28
#define LAUNCH_RECORD_EDI 32
#define LAUNCH_RECORD_SIZE 36

#define EXIT_STUB_SIZE 11
