// Opening, flushing and releasing file slots: the steps shared by
// junk_fopen, rtx_open, the command-line file entries and the end of the
// run. The slot record itself is file_slot.h's.
#pragma once

#include "runtime/services/service_state.h"

namespace t01 {

// Open modes of slot_open.
inline constexpr int slot_mode_read = 0;
inline constexpr int slot_mode_write = 3;

inline bool is_app_slot(std::int32_t slot) { return slot >= first_app_slot && slot <= last_app_slot; }

// Unpacks the container that `file`, open in `slot` for reading, holds:
// the slot then holds the content and the file is closed. False (the file
// back at its start) when it is none or cannot be unpacked.
bool slot_unpack(FileSlot& slot, std::FILE* file);

// Opens `name` into slot `slot_number` (4..63; the caller has checked), releasing what
// the slot held first. Mode 0 reads (a packed file is unpacked at once
// unless option_noadc is set), mode 3 creates or empties the file for
// writing; any other mode, or a file that does not open, is fatal.
void slot_open(ServiceState& state, int mode, int slot_number, const char* name);

// Closes the slot's file (flushing a written one) or frees its content;
// the slot is free afterwards. A free slot stays free. False when bytes
// written to the file did not all reach it (a write or the flush failed).
bool slot_close(ServiceState& state, int slot_number);

// slot_close, and when written bytes were lost the fatal report "File
// write error: (filepath)".
void slot_release(ServiceState& state, int slot_number);

// Whether every byte written to the slot's file so far has reached it: a
// file open for writing is flushed. Slots that write nothing answer true.
bool slot_flush(FileSlot& slot);

// The report of written bytes that did not reach their file: a line, after
// ensure_line_start.
inline constexpr char file_write_error_line[] = "File write error: (filepath)";
[[noreturn]] void file_write_error(ServiceState& state);

}  // namespace t01
