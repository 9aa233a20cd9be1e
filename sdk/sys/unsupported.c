/* The calls newlib knows that the runtime's services cannot do: no other
 * process, no file names beyond opening one (no removing, linking, status
 * or folders), no signal mask, no entropy. Each fails
 * with ENOSYS, so a program sees the failure instead of a call that
 * seemed to work.
 */
#include <errno.h>
#include <signal.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "sys.h"

int _fork(void) { return t01__sys_error(ENOSYS); }
int _execve(const char *path, char *const argv[], char *const envp[]) {
    (void)path, (void)argv, (void)envp;
    return t01__sys_error(ENOSYS);
}
int _wait(int *status) {
    (void)status;
    return t01__sys_error(ENOSYS);
}
int _unlink(const char *path) {
    (void)path;
    return t01__sys_error(ENOSYS);
}
int _link(const char *old, const char *new_name) {
    (void)old, (void)new_name;
    return t01__sys_error(ENOSYS);
}
int _stat(const char *path, struct stat *st) {
    (void)path, (void)st;
    return t01__sys_error(ENOSYS);
}
int _mkdir(const char *path, mode_t mode) {
    (void)path, (void)mode;
    return t01__sys_error(ENOSYS);
}
int _sigprocmask(int how, const sigset_t *set, sigset_t *old) {
    (void)how, (void)set, (void)old;
    return t01__sys_error(ENOSYS);
}
int _getentropy(void *buffer, size_t length) {
    (void)buffer, (void)length;
    return t01__sys_error(ENOSYS);
}

T01_SYS_ALIAS(fork, _fork);
T01_SYS_ALIAS(execve, _execve);
T01_SYS_ALIAS(wait, _wait);
T01_SYS_ALIAS(unlink, _unlink);
T01_SYS_ALIAS(link, _link);
T01_SYS_ALIAS(stat, _stat);
T01_SYS_ALIAS(mkdir, _mkdir);
T01_SYS_ALIAS(sigprocmask, _sigprocmask);
T01_SYS_ALIAS(getentropy, _getentropy);
