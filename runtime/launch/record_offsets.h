/*
 * Where launch_guest finds the LaunchRecord's words: byte offsets for
 * launch.S, which cannot see the C++ record (records.h checks each one
 * against offsetof). Plain macros and C comments, since the assembler's
 * preprocessor reads this file too.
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
