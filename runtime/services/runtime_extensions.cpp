/*
 * Folds a host errno into the smaller RtxError set and answers it negated, so several host errors
 * can share one answer: EROFS gives permission, -2.
 */
#include "runtime/services/runtime_extensions.h"

#include <cerrno>

namespace t01 {

std::int32_t rtx_failure(int host_error) {
    switch (host_error) {
        // RtxError does not convert to int, so this calls the header's inline overload, not
        // itself.
        case ENOENT: return rtx_failure(RtxError::not_found);
        case EACCES:
        case EPERM:
        case EROFS: return rtx_failure(RtxError::permission);
        case EISDIR: return rtx_failure(RtxError::is_directory);
        case EBADF: return rtx_failure(RtxError::bad_stream);
        case EINVAL: return rtx_failure(RtxError::invalid);
        case ESPIPE: return rtx_failure(RtxError::not_seekable);
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return rtx_failure(RtxError::no_space);
        case ENOTDIR: return rtx_failure(RtxError::not_directory);
        case ENAMETOOLONG: return rtx_failure(RtxError::name_too_long);
        case EPIPE: return rtx_failure(RtxError::broken_pipe);
        // Even 0 lands here as -5, so call this only after a failure.
        default: return rtx_failure(RtxError::io);
    }
}

}  // namespace t01
