// The table of the data files that lbstk5 directives name.
//
// `scan_filenames` fills it once per run, in the order in which the names
// first appear; the layout then gives each file its start; the listing and
// the expansion only read it. The entries keep their fixed layout: size,
// start, then 1024 name bytes holding the name and its closing double
// quote (no NUL). An entry whose first name byte is 0 is free; the used
// entries form one run from entry 0. The last entry never holds a name; its
// start of -1 marks the end of the table, so at most 1023 names fit.
//
// Beside the entries the table keeps a hash index over the used ones, so
// that a lookup costs one compare instead of a walk over hundreds of names
// (a source with thousands of lbstk5 looks each one up twice). It answers
// exactly what the walk from entry 0 would. nestlab_bench, 2026-12, 300 names
// and 12,000 lbstk5 in 1 MB: 56 MB/s with the walk, 270 MB/s with the index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tools {

constexpr std::size_t filename_entries = 1024;
constexpr std::size_t filename_field = 1024;               // name bytes per entry
constexpr std::size_t max_filename = filename_field - 1;   // and its closing quote
constexpr std::size_t end_marker_entry = filename_entries - 1;

struct FilenameEntry {
    std::uint32_t size;          // the largest offset given with this name
    std::int32_t start;          // where the file begins; -1 in the end marker
    char name[filename_field];   // the name, its closing '"'; free when name[0] is 0
};
static_assert(sizeof(FilenameEntry) == 8 + filename_field);

constexpr std::size_t filename_index_slots = 2 * filename_entries;  // load at most 1/2

struct FilenameTable {
    std::array<FilenameEntry, filename_entries> entry;
    std::size_t used;  // entries holding a name
    // entry index + 1 for each used entry, at its hash; 0 is an empty slot
    std::array<std::uint16_t, filename_index_slots> index;
};

// Every entry free with size and start 0, the end marker set, index empty.
void init_filename_table(FilenameTable& table);

// The entry holding the name of `len` bytes at `name` (which its closing
// quote follows in the text), or nullptr.
FilenameEntry* find_filename(FilenameTable& table, const char* name, std::size_t len);

// Stores the name with its closing quote in the first free entry and
// answers it, or nullptr when only the end marker is left. The caller has
// checked that the name is not in the table and not longer than
// max_filename.
FilenameEntry* add_filename(FilenameTable& table, const char* name, std::size_t len);

// The length of an entry's name: the bytes before its closing quote.
std::size_t filename_length(const FilenameEntry& entry);

}  // namespace tools
