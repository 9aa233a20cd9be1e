#include "runtime/debug/symbol_map.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t01 {

namespace {

// Where the map is: T01RUN_MAP, or the app file's name (which stays in
// start-up's path buffer for the run) with ".map"; the name is put
// together only when the map is read, so a run that never reads it
// touches none of these pages.
const char* given_path = nullptr;
const char* app_file = nullptr;
std::array<char, 4096> map_path;
std::array<char, 1 << 20> map_text;
std::size_t map_length = 0;
// 0 not read yet, 1 being read, 2 read (possibly empty). A fault while the
// trace reads it finds 1 and goes on without symbols.
volatile std::sig_atomic_t map_state = 0;
// The map opened ahead of its reading, or -1.
int opened_fd = -1;

// Puts the map's name together in map_path; false when it does not fit.
bool build_map_path() {
    const char* suffix = given_path != nullptr ? "" : ".map";
    const char* path = given_path != nullptr ? given_path : app_file;
    const std::size_t path_length = std::strlen(path);
    const std::size_t suffix_length = std::strlen(suffix);
    if (path_length == 0 || path_length + suffix_length + 1 > map_path.size()) return false;
    std::memcpy(map_path.data(), path, path_length);
    std::memcpy(map_path.data() + path_length, suffix, suffix_length + 1);
    return true;
}

// Only a regular file is read. Anything else may never end (a FIFO that
// nobody writes, a terminal, /dev/zero), and opening a FIFO for reading
// would wait for a writer: so the open does not wait, and what it opened
// is looked at before a byte is read.
int open_map() {
    int fd = build_map_path() ? open(map_path.data(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    return fd;
}

void read_map() {
    map_state = 1;
    int fd = opened_fd >= 0 ? opened_fd : open_map();
    if (fd >= 0) {
        while (map_length < map_text.size()) {
            ssize_t n = read(fd, map_text.data() + map_length, map_text.size() - map_length);
            if (n <= 0) break;
            map_length += static_cast<std::size_t>(n);
        }
        close(fd);
        opened_fd = -1;
        // A map longer than the buffer is used up to its last whole line.
        if (map_length == map_text.size())
            while (map_length > 0 && map_text[map_length - 1] != '\n') --map_length;
    }
    map_state = 2;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::uint32_t hex_digit(char c) {
    if (c <= '9') return static_cast<std::uint32_t>(c - '0');
    return static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
}

// One symbol line "code 0x1a4 .text name" in [p, end): its area, offset
// and name; false for sections, comments and lines it cannot read.
bool parse_symbol_line(const char* p, const char* end, bool& code, std::uint32_t& offset, SymbolHit& hit) {
    if (end - p < 5 || p[4] != ' ') return false;
    if (std::memcmp(p, "code", 4) == 0) code = true;
    else if (std::memcmp(p, "data", 4) == 0) code = false;
    else return false;
    p += 5;
    if (end - p < 3 || p[0] != '0' || p[1] != 'x') return false;
    p += 2;
    offset = 0;
    int digits = 0;
    for (; p < end && is_hex_digit(*p); ++p, ++digits) {
        if (digits == 8) return false;
        offset = offset << 4 | hex_digit(*p);
    }
    if (digits == 0 || p == end || *p != ' ') return false;
    ++p;
    while (p < end && *p != ' ') ++p;  // the section
    if (p == end || p + 1 == end) return false;
    hit.name = p + 1;
    hit.length = static_cast<std::size_t>(end - p - 1);
    hit.offset = offset;
    return true;
}

}  // namespace

void symbol_map_locate(const char* app_path) {
    given_path = std::getenv("T01RUN_MAP");
    app_file = app_path;
}

int symbol_map_open() {
    if (app_file != nullptr && opened_fd < 0) opened_fd = open_map();
    return opened_fd;
}

bool symbol_search(const char* text, std::size_t length, bool code, std::uint32_t offset, SymbolHit& hit) {
    bool found = false;
    const char* p = text;
    const char* const end = text + length;
    while (p < end) {
        const char* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (line_end == nullptr) line_end = end;
        bool line_code = false;
        std::uint32_t line_offset = 0;
        SymbolHit line_hit{};
        if (parse_symbol_line(p, line_end, line_code, line_offset, line_hit) && line_code == code &&
            line_offset <= offset && (!found || line_offset >= hit.offset)) {
            hit = line_hit;
            found = true;
        }
        p = line_end + 1;
    }
    return found;
}

bool symbol_find(bool code, std::uint32_t offset, SymbolHit& hit) {
    if (app_file == nullptr) return false;
    if (map_state == 0) read_map();
    if (map_state != 2) return false;
    return symbol_search(map_text.data(), map_length, code, offset, hit);
}

}  // namespace t01
