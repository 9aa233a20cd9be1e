/* read, write, close, lseek, fstat, isatty and fcntl: the calls on a file
 * descriptor, each sent to the standard stream or the file slot it names
 * (sys.h). open is in open.c.
 *
 * A slot moves bytes through the file services, which answer a count;
 * where a write of some bytes moves none, the host's reason is not known
 * and the write fails with EIO. Closing a standard stream only marks it
 * closed: the runtime keeps its own, and the descriptor answers EBADF from
 * then on.
 *
 * Standard output's buffer of the C library is written out before every
 * t01.h call that writes, waits or may end the run (t01__flush_stdout,
 * which the kit's library reaches through a weak reference: an
 * application that never writes through the C library has none).
 */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "t01.h"
#include "sys.h"

#pragma weak fflush

unsigned char t01__fd_state[t01__fd_count] = {
    [STDIN_FILENO] = T01__FD_OPEN | T01__FD_READ,
    [STDOUT_FILENO] = T01__FD_OPEN | T01__FD_WRITE,
    [STDERR_FILENO] = T01__FD_OPEN | T01__FD_WRITE,
};

void t01__flush_stdout(void) {
    if (fflush) fflush(stdout);
}

static int open_for(int fd, int how) {
    return fd >= 0 && fd < t01__fd_count && (t01__fd_state[fd] & how) == how;
}

/* A count of a read or a write, within what the services take. */
static int transfer_length(size_t n) {
    return n > INT_MAX ? INT_MAX : (int)n;
}

_ssize_t _write(int fd, const void *bytes, size_t n) {
    if (!open_for(fd, T01__FD_OPEN | T01__FD_WRITE)) return t01__sys_error(EBADF);
    const int length = transfer_length(n);
    if (fd < t01__first_slot) {
        const int written = t01_rtx_write(fd, bytes, length);
        return written < 0 ? t01__sys_fail(written) : written;
    }
    const int written = t01_fwrite(fd, bytes, length);
    if (written < 0) return t01__sys_error(EBADF);
    if (written == 0 && length > 0) return t01__sys_error(EIO);
    return written;
}

_ssize_t _read(int fd, void *buffer, size_t n) {
    if (!open_for(fd, T01__FD_OPEN | T01__FD_READ)) return t01__sys_error(EBADF);
    const int length = transfer_length(n);
    if (fd < t01__first_slot) {
        const int got = t01_rtx_read(buffer, length);
        return got < 0 ? t01__sys_fail(got) : got;
    }
    const int got = t01_fread(fd, buffer, length);
    return got < 0 ? t01__sys_error(EBADF) : got;
}

int _close(int fd) {
    if (!open_for(fd, T01__FD_OPEN)) return t01__sys_error(EBADF);
    if (fd >= t01__first_slot) t01_fclose(fd);
    t01__fd_state[fd] = 0;
    return 0;
}

_off_t _lseek(int fd, _off_t offset, int whence) {
    if (!open_for(fd, T01__FD_OPEN)) return t01__sys_error(EBADF);
    if (!open_for(fd, T01__FD_SEEK)) return t01__sys_error(ESPIPE);
    const int position = t01_rtx_seek(fd, offset, whence);
    return position < 0 ? t01__sys_fail(position) : position;
}

int _isatty(int fd) {
    if (!open_for(fd, T01__FD_OPEN)) return t01__sys_error(EBADF);
    if (fd < t01__first_slot && t01_rtx_isatty(fd)) return 1;
    errno = ENOTTY;
    return 0;
}

/* A standard stream is a character device when it is a terminal and a
 * pipe otherwise (the runtime tells no more); a slot is a regular file.
 * Nothing else is known: sizes, times and owners are 0. */
int _fstat(int fd, struct stat *st) {
    if (!open_for(fd, T01__FD_OPEN)) return t01__sys_error(EBADF);
    memset(st, 0, sizeof *st);
    if (fd >= t01__first_slot) st->st_mode = S_IFREG | 0644;
    else st->st_mode = (t01_rtx_isatty(fd) ? S_IFCHR : S_IFIFO) | 0600;
    return 0;
}

/* F_GETFL alone: the mode the descriptor is open for. The flags cannot be
 * changed, and there are no descriptor flags to ask for. */
int _fcntl(int fd, int command, ...) {
    if (!open_for(fd, T01__FD_OPEN)) return t01__sys_error(EBADF);
    if (command != F_GETFL) return t01__sys_error(ENOSYS);
    const int state = t01__fd_state[fd];
    return state & T01__FD_READ ? O_RDONLY : O_WRONLY;
}

T01_SYS_ALIAS(write, _write);
T01_SYS_ALIAS(read, _read);
T01_SYS_ALIAS(close, _close);
T01_SYS_ALIAS(lseek, _lseek);
T01_SYS_ALIAS(isatty, _isatty);
T01_SYS_ALIAS(fstat, _fstat);
T01_SYS_ALIAS(fcntl, _fcntl);
