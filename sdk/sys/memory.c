/* sbrk: the heap of newlib's malloc, from the runtime's memory that may run
 * out (rtx_alloc).
 *
 * The runtime hands out blocks and never takes them back. The heap takes
 * them in pieces of at least a mebibyte and gives them out from the
 * current piece; a piece that follows the last one directly extends it,
 * any other starts the heap anew there, which malloc allows (the rest of
 * the old piece is not used). The memory comes zeroed and is never handed
 * out twice, as malloc assumes of fresh memory. A negative increment, which
 * would give memory back, fails: the runtime takes none back.
 */
#include <errno.h>
#include <stdint.h>
#include <unistd.h>

#include "t01.h"
#include "sys.h"

enum { heap_piece = 1 << 20, page = 4096 };

static char *heap_next, *heap_end;

void *_sbrk(ptrdiff_t increment) {
    if (increment < 0 || increment > INT32_MAX - page) {
        errno = ENOMEM;
        return (void *)-1;
    }
    const size_t n = (size_t)increment;
    if (n > (size_t)(heap_end - heap_next)) {
        const size_t want = n > heap_piece ? (n + page - 1) & ~(size_t)(page - 1) : heap_piece;
        char *piece = t01_rtx_alloc((int)want);
        if (piece == 0) {
            errno = ENOMEM;
            return (void *)-1;
        }
        if (piece != heap_end) heap_next = piece;
        heap_end = piece + want;
    }
    char *old = heap_next;
    heap_next += n;
    return old;
}

T01_SYS_ALIAS(sbrk, _sbrk);
