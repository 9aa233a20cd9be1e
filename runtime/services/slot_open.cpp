// slot_open, slot_close and slot_release.
//
// A file opened for reading is first checked for a container: its first 32
// bytes (zeros behind a shorter file) go to cmp_getsize. A container with a
// size above 0 is read whole and decoded into memory, and the slot then
// serves the decoded bytes; every way this can fail (no memory, a short
// read, a failed decode) is silent and leaves the slot reading the file as
// it is, from its start. A file that cannot be moved back to its start (a
// pipe, a terminal) is never checked: the bytes taken for the check would
// be lost to the application.
//
// A file opened for writing is the runtime's own descriptor and buffer
// (slot_output.h), which a signal's handler can write out. Bytes written
// wait in that buffer, so a write can count them and still lose them to a
// full disk. Closing a slot flushes its file and reports what did not
// reach it (a failed write or close), as a write that fell short is
// reported.
//
// In a confined run the kernel refuses a file outside the grants; the
// message stays the same, with a line on standard error before it saying
// which option would grant the file (runtime/confine/grants.h).
#include "runtime/services/slot_open.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>

#include "codec/container/container.h"
#include "runtime/end/process_end.h"
#include "runtime/confine/grants.h"
#include "runtime/services/slot_output.h"

namespace t01 {

namespace {

// The file's length, the file back at its start; -1 when it has none.
off_t file_length(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t length = ftello(file);
    if (fseeko(file, 0, SEEK_SET) != 0) return -1;
    return length;
}

}  // namespace

bool slot_unpack(FileSlot& slot, std::FILE* file) {
    if (fseeko(file, 0, SEEK_CUR) != 0) return false;  // not seekable

    std::uint8_t head[container_probe_bytes] = {};
    std::size_t got = std::fread(head, 1, sizeof head, file);
    (void)got;  // the bytes not read stay 0
    if (fseeko(file, 0, SEEK_SET) != 0) return false;
    std::int32_t size = cmp_getsize(head);
    if (size <= 0) return false;

    off_t length = file_length(file);
    if (length <= 0 || static_cast<std::uint64_t>(length) > SIZE_MAX) {
        std::clearerr(file);
        fseeko(file, 0, SEEK_SET);
        return false;
    }
    const std::size_t packed_size = static_cast<std::size_t>(length);
    auto* content = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    auto* packed = static_cast<std::uint8_t*>(std::malloc(packed_size));
    bool ok = content != nullptr && packed != nullptr &&
              std::fread(packed, 1, packed_size, file) == packed_size &&
              cmp_decode(packed, content, packed_size) == 0;
    std::free(packed);
    if (!ok) {
        std::free(content);
        std::clearerr(file);
        fseeko(file, 0, SEEK_SET);
        return false;
    }
    std::fclose(file);
    slot.form = SlotForm::content;
    slot.stream = nullptr;
    slot.content = content;
    slot.content_size = size;
    slot.read_pos = 0;
    return true;
}

bool slot_flush(FileSlot& slot) {
    // A failure of an earlier write, whose bytes the buffer no longer
    // holds, counts as well.
    return slot.output == nullptr || slot_output_flush(*slot.output);
}

bool slot_close(ServiceState& state, int slot_number) {
    FileSlot& slot = state.file_slots[static_cast<std::size_t>(slot_number)];
    const bool kept = slot.output == nullptr || slot_output_close(*slot.output);
    if (slot.stream != nullptr) std::fclose(slot.stream);
    std::free(slot.content);
    slot = FileSlot{};
    return kept;
}

void slot_release(ServiceState& state, int slot_number) {
    if (!slot_close(state, slot_number)) file_write_error(state);
}

void file_write_error(ServiceState& state) {
    ensure_line_start(state);
    fatal_line(file_write_error_line);
}

void slot_open(ServiceState& state, int mode, int slot_number, const char* name) {
    FileSlot& slot = state.file_slots[static_cast<std::size_t>(slot_number)];
    if (slot.state == SlotState::open) slot_release(state, slot_number);

    if (mode == slot_mode_read) {
        std::FILE* file = std::fopen(name, "rb");
        if (file == nullptr) {
            const int error = errno;
            ensure_line_start(state);
            explain_refused_open(name, false, error);
            fatal_verbatim("File read open error: %s\n", name);
        }
        slot = FileSlot{SlotState::open, SlotForm::read_file, file, 0, 0, nullptr, nullptr};
        if ((state.option_flags & option_noadc) == 0) slot_unpack(slot, file);
    } else if (mode == slot_mode_write) {
        // What fopen(name, "wb") opens, as a descriptor.
        const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            ensure_line_start(state);
            explain_refused_open(name, true, error);
            fatal_verbatim("File write open error: %s\n", name);
        }
        slot = FileSlot{SlotState::open, SlotForm::write_file, nullptr, 0, 0, nullptr, &slot_output_open(slot_number, fd)};
    } else {
        fatal_line("c_api: junk_fopen: error");
    }
}

}  // namespace t01
