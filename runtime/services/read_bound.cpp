/*
 * Limits a read request to the room area_room reports, or else to what a regular file has left;
 * other files and failed queries keep the full cap.
 */
#include "runtime/services/read_bound.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/loader/work_areas.h"

namespace t01 {

std::size_t read_bound(const std::uint8_t* buffer, std::size_t cap, int fd, std::FILE* stream) {
    const std::size_t room = area_room(reinterpret_cast<std::uintptr_t>(buffer));
    if (room != unknown_room) return std::min(cap, room);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return cap;
    const off_t position = stream != nullptr ? ftello(stream) : lseek(fd, 0, SEEK_CUR);
    if (position < 0) return cap;
    // A position behind the end counts as nothing left: size 100 at 120 gives -20, raised to 0.
    const off_t left = std::max<off_t>(st.st_size - position, 0);
    return left < static_cast<off_t>(cap) ? static_cast<std::size_t>(left) : cap;
}

}  // namespace t01
