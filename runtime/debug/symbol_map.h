// The application's symbols, from the map that `t01pack --map` writes
// beside the image (the image's path with ".map" appended, or the file
// that T01RUN_MAP names).
//
// The map is read only when a fault report or the trace first asks for a
// symbol, and a fault report may ask from a signal handler: so it is read
// with open/read/close into a buffer reserved with the program (untouched,
// and so costing no memory, until then) and searched in place, without
// the heap or stdio. A map that is missing or malformed, or that is no
// regular file (a FIFO, a device), gives no symbols; a line it cannot read
// is skipped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace t01 {

// Notes where the map would be; reads nothing. `app_path` is the name the
// app file was opened under, which must stay in place for the run.
void symbol_map_locate(const char* app_path);

// Opens the map now, for a run that may not open it later (a confined
// one); it is still read only when a symbol is first asked for. Answers
// its descriptor, or -1 when there is none.
int symbol_map_open();

struct SymbolHit {
    const char* name;  // not terminated
    std::size_t length;
    std::uint32_t offset;  // where the symbol starts
};

// The symbol that starts last at or before `offset` in the code area
// (`code`) or in the data region; false when there is none.
bool symbol_find(bool code, std::uint32_t offset, SymbolHit& hit);

// The same search in the map text [text, text + length).
bool symbol_search(const char* text, std::size_t length, bool code, std::uint32_t offset, SymbolHit& hit);

}  // namespace t01
