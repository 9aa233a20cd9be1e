/* What the files of the system layer share.
 *
 * The system layer is what newlib calls to reach the world: the calls of
 * a Unix kernel, here written on the runtime's services and its
 * extensions (t01.h) alone, so that an application makes no system call of
 * the host. Each call has its name with and without the underscore
 * (_write and write): newlib on this target calls the plain names, and
 * applications may call either.
 *
 * File descriptors: 0, 1 and 2 are the standard streams (standard output
 * the console, standard error the diagnostic stream, standard input read
 * as it comes); 4 to 63 are the runtime's file slots, the descriptor being
 * the slot's number. 3 is never open.
 */
#ifndef T01_SYS_H
#define T01_SYS_H

/* `name` another name of the function `target`. */
#define T01_SYS_ALIAS(name, target) __typeof__(target) name __attribute__((alias(#target)))

enum { t01__fd_count = 64, t01__first_slot = 4 };
enum { T01__FD_OPEN = 1, T01__FD_READ = 2, T01__FD_WRITE = 4, T01__FD_SEEK = 8 };
/* By descriptor: what it is open for, 0 when it is not. */
extern unsigned char t01__fd_state[t01__fd_count];

/* errno = error; -1. */
int t01__sys_error(int error);
/* errno for a runtime extension's negated failure code; -1. */
int t01__sys_fail(int code);

/* The end of the run with `status`: the colours put back when the
 * application changed them on a terminal, and nothing flushed. */
__attribute__((noreturn)) void t01__end(int status);

#endif
