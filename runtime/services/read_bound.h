// How much a read into the application's memory asks the kernel for.
//
// A read with a length far beyond its buffer (the largest the parameter
// stream can give, say) counts what the file holds: the kernel copies the
// bytes there are and stops at the first page it cannot write. qemu-user,
// which runs the runtime on other hosts, checks the whole range first and
// answers EFAULT without reading anything, so the same read counted 0
// there. A read therefore asks for no more than the memory behind the
// buffer holds, to the end of the work area it lies in; for a buffer in
// memory the application allocated, whose mappings the runtime does not
// keep, no more than a regular file has left behind the position. Both
// counts are then the kernel's count natively, and the same under the
// emulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace t01 {

// Up to `cap` bytes into `buffer` from `fd`, read through `stream` when it
// is given (its position counts the bytes it holds), at its position
// otherwise.
std::size_t read_bound(const std::uint8_t* buffer, std::size_t cap, int fd, std::FILE* stream = nullptr);

}  // namespace t01
