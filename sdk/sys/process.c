/* _exit, kill and getpid: the run is the one process there is.
 *
 * _exit ends the run with the status (program end, service 4), nothing
 * flushed. When the application changed the colours and standard output
 * is a terminal, the terminal's attributes are reset first, so that what
 * comes after the run is not in the application's colours; the runtime's
 * own console services never put them back.
 *
 * A signal sent to the run (raise, abort) cannot end it as the host's
 * signal would: it ends the run with the status a shell shows for it,
 * 128 + the signal, writing and flushing nothing. Signal 0 only asks
 * whether the process is there.
 */
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "t01.h"
#include "sys.h"

enum { run_pid = 1 };

extern int t01__colors_set; /* calls.s: t01_color was called */
__attribute__((noreturn)) void t01__exit_now(int status); /* calls.s: service 4 */

void t01__end(int status) {
    static const char reset[] = "\033[0m";
    if (t01__colors_set && t01_rtx_isatty(STDOUT_FILENO)) t01_rtx_write(STDOUT_FILENO, reset, sizeof reset - 1);
    t01__exit_now(status);
}

void _exit(int status) {
    t01__end(status);
}

int _getpid(void) {
    return run_pid;
}

int _kill(int pid, int sig) {
    if (pid != run_pid && pid != 0 && pid != -1) return t01__sys_error(ESRCH);
    if (sig < 0 || sig >= NSIG) return t01__sys_error(EINVAL);
    if (sig == 0) return 0;
    t01__end(128 + sig);
}

T01_SYS_ALIAS(getpid, _getpid);
T01_SYS_ALIAS(kill, _kill);
