// junk_fopen, junk_fclose and junk_freadwrite: files in numbered slots.
//
// junk_freadwrite's parameters depend on its mode and kind:
//   mode bit 0  clear reads, set writes
//   mode bit 1  a transfer that fills the buffer (read) or falls short
//               (write) is fatal; such a write is flushed to its file
//               before it counts
//   kind        2 a buffer with a length; 3 a zero-terminated text; any
//               other kind reads like 2 without the terminator and writes
//               like 3
// The length is read for kind 2 and for every read; the result-register
// number for a read of kind 2 and for mode 1 exactly. A transfer on a free
// slot counts -1 and moves nothing.
#include <algorithm>
#include <cstring>

#include "runtime/api/operands.h"
#include "runtime/end/process_end.h"
#include "runtime/services/read_bound.h"
#include "runtime/services/services.h"
#include "runtime/services/slot_open.h"
#include "runtime/services/slot_output.h"

namespace t01 {

namespace {

constexpr std::uint32_t kind_text = 3;
constexpr std::uint32_t kind_buffer = 2;

// Up to `cap` bytes from the slot into `buffer`.
std::int32_t slot_read(FileSlot& slot, std::uint8_t* buffer, std::int32_t cap) {
    if (cap <= 0) return 0;
    switch (slot.form) {
        case SlotForm::content: {
            // A seek (rtx_seek) may have put the position behind the end.
            const auto size = static_cast<std::uint32_t>(slot.content_size);
            const std::uint32_t left = slot.read_pos < size ? size - slot.read_pos : 0;
            const std::uint32_t taken = std::min(left, static_cast<std::uint32_t>(cap));
            std::memcpy(buffer, slot.content + slot.read_pos, taken);
            slot.read_pos += taken;
            return static_cast<std::int32_t>(taken);
        }
        case SlotForm::read_file: {
            const std::size_t asked =
                read_bound(buffer, static_cast<std::size_t>(cap), fileno(slot.stream), slot.stream);
            return static_cast<std::int32_t>(std::fread(buffer, 1, asked, slot.stream));
        }
        default:
            return 0;  // a file opened for writing gives nothing
    }
}

// `length` bytes from `bytes` to the slot; only a file opened for writing takes any.
std::int32_t slot_write(FileSlot& slot, const std::uint8_t* bytes, std::int32_t length) {
    if (length <= 0 || slot.form != SlotForm::write_file) return 0;
    slot_output_write(*slot.output, bytes, static_cast<std::uint32_t>(length));
    return length;
}

}  // namespace

void junk_fopen(ApiStream& api, ServiceState& state) {
    const std::int32_t open_mode = read_int(api);
    const std::int32_t slot_number = read_int(api);
    if (read_number(api) != kind_text) fatal_line("kt01_fopen: mode!=3_");
    const char* name = reinterpret_cast<const char*>(memory_at(read_pointer(api)));
    if (!is_app_slot(slot_number)) fatal_verbatim("c_api: junk_fopen: slot over %d\n", slot_number);
    // The bits above the low three say how, shifted arithmetically: 0 to 7
    // read, 24 to 31 write, every other mode (negative ones too) is refused.
    slot_open(state, open_mode >> 3, slot_number, name);
}

void junk_fclose(ApiStream& api, ServiceState& state) {
    read_number(api);  // not used
    const std::int32_t slot_number = read_int(api);
    if (!is_app_slot(slot_number)) fatal_verbatim("c_api: junk_fclose: slot over %d\n", slot_number);
    if (state.file_slots[static_cast<std::size_t>(slot_number)].state == SlotState::open)
        slot_release(state, slot_number);
}

void junk_freadwrite(ApiStream& api, ServiceState& state) {
    const std::int32_t mode = read_int(api);
    const std::int32_t slot_number = read_int(api);
    const std::uint32_t kind = read_number(api);
    const bool writing = (mode & 1) != 0;
    const bool short_is_fatal = (mode & 2) != 0;

    std::int32_t length = 0;
    const bool length_given = kind == kind_buffer || !writing;
    if (length_given) length = read_int(api);
    std::int32_t result_register = -1;
    const bool result_given = (kind == kind_buffer && !writing) || mode == 1;
    if (result_given) result_register = read_int(api);
    std::uint8_t* buffer = memory_at(read_pointer(api));
    if (!length_given) length = static_cast<std::int32_t>(std::strlen(reinterpret_cast<const char*>(buffer)));

    if (!is_app_slot(slot_number)) fatal_verbatim("c_api: junk_freadwrite: slot over %d\n", slot_number);

    FileSlot& slot = state.file_slots[static_cast<std::size_t>(slot_number)];
    std::int32_t count = -1;
    if (slot.state == SlotState::open) {
        if (!writing) {
            const std::int32_t cap = kind == kind_text ? length - 1 : length;
            count = slot_read(slot, buffer, cap);
            // The terminator goes behind what was read, inside the buffer:
            // a buffer of length 0 or less has no room for it.
            if (kind == kind_text && length > 0) buffer[count] = 0;
            if (short_is_fatal && count >= cap) {
                ensure_line_start(state);
                fatal_verbatim("File read buffer full (max:%d): (filepath)\n", cap);
            }
        } else {
            count = slot_write(slot, buffer, length);
            // A checked write is checked where its bytes reach the file,
            // not where they reach the stream's buffer. The report covers
            // the file, so the end of the run does not report it again.
            if (short_is_fatal && (count < length || !slot_flush(slot))) {
                slot_close(state, slot_number);
                file_write_error(state);
            }
        }
    }
    if (result_given && result_register >= 0)
        store_result(api, result_register, static_cast<std::uint32_t>(count));
}

}  // namespace t01
