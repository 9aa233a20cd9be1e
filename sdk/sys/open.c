/* open: a file into a free slot of the runtime (the slot's number is the
 * descriptor). A slot reads a file or writes one: reading (O_RDONLY),
 * writing a new or emptied file (O_WRONLY with O_CREAT and O_TRUNC, as
 * fopen's "w"), or appending (O_WRONLY with O_CREAT and O_APPEND, "a").
 * Everything else, reading and writing at once ("r+", "w+") and O_EXCL
 * among it, fails with EINVAL. A packed file opened for reading gives its
 * unpacked bytes, as every slot does.
 */
#include <errno.h>
#include <fcntl.h>

#include "t01.h"
#include "sys.h"

int _open(const char *name, int flags, ...) {
    int mode;
    int state = T01__FD_OPEN | T01__FD_SEEK;
    const int access = flags & O_ACCMODE;
    const int rest = flags & ~O_ACCMODE;
    if (access == O_RDONLY && (rest & (O_CREAT | O_TRUNC | O_APPEND | O_EXCL)) == 0) {
        mode = T01_OPEN_READ;
        state |= T01__FD_READ;
    } else if (access == O_WRONLY && (rest & (O_CREAT | O_EXCL)) == O_CREAT && (rest & O_APPEND) == 0) {
        if ((rest & O_TRUNC) == 0) return t01__sys_error(EINVAL);
        mode = T01_OPEN_WRITE;
        state |= T01__FD_WRITE;
    } else if (access == O_WRONLY && (rest & (O_CREAT | O_EXCL | O_APPEND)) == (O_CREAT | O_APPEND)) {
        mode = T01_OPEN_APPEND;
        state |= T01__FD_WRITE;
    } else {
        return t01__sys_error(EINVAL);
    }
    const int slot = t01_rtx_open(name, mode);
    if (slot < 0) return t01__sys_fail(slot);
    t01__fd_state[slot] = (unsigned char)state;
    return slot;
}

T01_SYS_ALIAS(open, _open);
