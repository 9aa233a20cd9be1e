/*
 * Stores file names in insertion order in a fixed array and finds them through a hash index with
 * linear probing. Insertion and lookup start at the same slot and step the same way, so a lookup
 * may stop at the first empty slot; this holds because nothing here removes a name. The table must
 * be initialised first.
 */
#include "tools/nestlab/filename_table.h"

#include <cstring>

namespace tools {
namespace {

std::size_t hash_slot(const char* name, std::size_t len) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < len; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return h & (filename_index_slots - 1);
}

// Names cannot hold a quote, so the stored closing quote at `len` settles
// the length: equal bytes through it mean equal names.
bool holds(const FilenameEntry& entry, const char* name, std::size_t len) {
    return std::memcmp(entry.name, name, len) == 0 && entry.name[len] == '"';
}

}  // namespace

void init_filename_table(FilenameTable& table) {
    for (FilenameEntry& e : table.entry) {
        e.size = 0;
        e.start = 0;
        e.name[0] = '\0';
    }
    table.entry[end_marker_entry].start = -1;
    table.used = 0;
    table.index.fill(0);
}

FilenameEntry* find_filename(FilenameTable& table, const char* name, std::size_t len) {
    // A longer name would make holds read past the end of the name field.
    if (len > max_filename) return nullptr;
    // At most 1023 of the 2048 slots fill, so the probe always meets an empty one.
    for (std::size_t s = hash_slot(name, len);; s = (s + 1) & (filename_index_slots - 1)) {
        std::uint16_t i = table.index[s];
        if (i == 0) return nullptr;
        if (holds(table.entry[i - 1u], name, len)) return &table.entry[i - 1u];
    }
}

FilenameEntry* add_filename(FilenameTable& table, const char* name, std::size_t len) {
    if (table.used == end_marker_entry) return nullptr;
    FilenameEntry& e = table.entry[table.used++];
    std::memcpy(e.name, name, len);
    e.name[len] = '"';
    std::size_t s = hash_slot(name, len);
    while (table.index[s] != 0) s = (s + 1) & (filename_index_slots - 1);
    // used is already raised here, so it equals the entry's index plus 1: the first name, in entry
    // 0, stores 1.
    table.index[s] = static_cast<std::uint16_t>(table.used);
    return &e;
}

std::size_t filename_length(const FilenameEntry& entry) {
    const void* quote = std::memchr(entry.name, '"', filename_field);
    return quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - entry.name) : 0;
}

}  // namespace tools
