/* The runtime extensions' failure codes as errno values. */
#include <errno.h>

#include "t01.h"
#include "sys.h"

int t01__sys_error(int error) {
    errno = error;
    return -1;
}

int t01__sys_fail(int code) {
    static const unsigned char errno_of[] = {
        [T01_RTX_ENOENT] = ENOENT,   [T01_RTX_EACCES] = EACCES,   [T01_RTX_EISDIR] = EISDIR,
        [T01_RTX_EMFILE] = EMFILE,   [T01_RTX_EIO] = EIO,         [T01_RTX_EBADF] = EBADF,
        [T01_RTX_EINVAL] = EINVAL,   [T01_RTX_ESPIPE] = ESPIPE,   [T01_RTX_ENOSPC] = ENOSPC,
        [T01_RTX_ENOTDIR] = ENOTDIR, [T01_RTX_ENAMETOOLONG] = ENAMETOOLONG, [T01_RTX_EPIPE] = EPIPE,
    };
    const unsigned failure = 0u - (unsigned)code;
    return t01__sys_error(failure < sizeof errno_of && errno_of[failure] ? errno_of[failure] : EIO);
}
