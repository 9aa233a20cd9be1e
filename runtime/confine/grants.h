// What a confined run may reach: the folders and files the user granted
// (or the defaults), resolved once at start-up, before the kernel is told.
//
// The kernel enforces the grants (landlock.h); this record only says what
// they are, for the trace and for the line that explains a file the file
// service could not open. Nothing here is a check the run relies on: an
// application can overwrite this record as it can any of the runtime's
// memory, and the kernel refuses just the same.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace t01 {

enum class GrantKind : std::uint8_t {
    write_beneath,  // read and write the tree beneath a folder (-dir=, the current folder)
    read_beneath,   // read the tree beneath a folder (-ro=)
    read_file,      // read one file (-ro=, an argument that names a file)
};

struct Grant {
    const char* path;  // resolved: absolute, no symbolic link, no "." or ".."
    std::size_t length;
    GrantKind kind;
};

inline constexpr std::size_t max_grants = 512;
inline constexpr std::size_t grant_text_size = 1 << 18;

struct Confinement {
    bool on;                   // the run is confined (settled by start-up)
    const char* cwd;           // the current folder, resolved at start-up
    std::size_t grant_count;
    std::array<Grant, max_grants> grants;
    std::array<char, grant_text_size> text;  // the grants' paths, and cwd
    std::size_t text_used;
};

extern Confinement confinement;

// Copies `path` into the record's text; null when it does not fit.
const char* grant_keep(const char* path, std::size_t length);

// Adds a grant of `resolved` (already resolved); false when the record is
// full.
bool grant_add(GrantKind kind, const char* resolved);

// `name` as an absolute path against the current folder, with "." and ".."
// taken away by their text alone (no link is followed), into `out` of
// `size` bytes; false when it does not fit.
bool absolute_lexical(const char* name, char* out, std::size_t size);

// The grant that covers the resolved or lexical absolute path `path` for
// reading (`writing` false) or writing, or null.
const Grant* grant_covering(const char* path, bool writing);

// After the file service failed to open `name` (for writing or reading)
// with `error`: when the run is confined and the kernel refused it, one
// line on standard error saying that the name lies outside the grants (or
// lies inside one but resolves outside it) and which option grants it.
void explain_refused_open(const char* name, bool writing, int error);

}  // namespace t01
