// rtx_open and rtx_seek: the runtime extensions on file slots, which answer
// a failure instead of ending the run.
//
// rtx_open opens a file into the lowest free slot, as junk_fopen opens one
// (a packed file read is unpacked unless -noadc says otherwise), and
// answers the slot. A folder does not open, for reading either. Modes:
// 0 read, 3 write (created or emptied), 4 append (created, written at its
// end).
//
// rtx_seek moves a slot's position and answers the new one: from the start
// (whence 0), from the position (1) or from the end (2). A slot that holds
// unpacked content moves inside it; a position behind the end reads
// nothing. Positions are 32-bit: a file's beyond 2 GiB cannot be answered.
//
//   rtx_open  mode result name            the slot, or -error
//   rtx_seek  slot offset whence result   the new position, or -error
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/api/operands.h"
#include "runtime/services/runtime_extensions.h"
#include "runtime/services/services.h"
#include "runtime/services/slot_open.h"
#include "runtime/services/slot_output.h"

namespace t01 {

namespace {

constexpr std::uint32_t mode_read = 0;
constexpr std::uint32_t mode_write = 3;
constexpr std::uint32_t mode_append = 4;

std::int32_t free_slot(const ServiceState& state) {
    for (std::int32_t s = first_app_slot; s <= last_app_slot; ++s)
        if (state.file_slots[static_cast<std::size_t>(s)].state == SlotState::free) return s;
    return -1;
}

std::int32_t open_into(ServiceState& state, std::uint32_t mode, const char* name) {
    if (mode != mode_read && mode != mode_write && mode != mode_append) return rtx_failure(RtxError::invalid);
    const std::int32_t slot_number = free_slot(state);
    if (slot_number < 0) return rtx_failure(RtxError::no_free_slot);
    FileSlot& slot = state.file_slots[static_cast<std::size_t>(slot_number)];
    if (mode == mode_read) {
        std::FILE* file = std::fopen(name, "rb");
        if (file == nullptr) return rtx_failure(errno);
        struct stat st {};
        if (fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::fclose(file);
            return rtx_failure(RtxError::is_directory);
        }
        slot = FileSlot{SlotState::open, SlotForm::read_file, file, 0, 0, nullptr, nullptr};
        if ((state.option_flags & option_noadc) == 0) slot_unpack(slot, file);
        return slot_number;
    }
    // What fopen(name, "wb") and fopen(name, "ab") open, as a descriptor
    // (a folder refuses to open for writing: EISDIR).
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == mode_append ? O_APPEND : O_TRUNC);
    const int fd = open(name, flags, 0666);
    if (fd < 0) return rtx_failure(errno);
    slot = FileSlot{SlotState::open, SlotForm::write_file, nullptr, 0, 0, nullptr, &slot_output_open(slot_number, fd)};
    return slot_number;
}

std::int64_t seek_content(FileSlot& slot, std::int32_t offset, std::uint32_t whence) {
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? std::int64_t{slot.read_pos}
                                                   : std::int64_t{slot.content_size};
    const std::int64_t position = base + offset;
    if (position >= 0 && position <= INT32_MAX) slot.read_pos = static_cast<std::uint32_t>(position);
    return position;
}

std::int32_t seek(ServiceState& state, std::int32_t slot_number, std::int32_t offset, std::uint32_t whence) {
    if (!is_app_slot(slot_number)) return rtx_failure(RtxError::bad_stream);
    FileSlot& slot = state.file_slots[static_cast<std::size_t>(slot_number)];
    if (slot.state != SlotState::open) return rtx_failure(RtxError::bad_stream);
    if (whence > SEEK_END) return rtx_failure(RtxError::invalid);
    std::int64_t position;
    if (slot.form == SlotForm::content) {
        position = seek_content(slot, offset, whence);
    } else if (slot.form == SlotForm::write_file) {
        // The waiting bytes go where they were written before the position moves.
        if (!slot_output_flush(*slot.output)) return rtx_failure(RtxError::io);
        position = lseek(slot.output->fd, offset, static_cast<int>(whence));
        if (position < 0) return rtx_failure(errno);
    } else {
        if (fseeko(slot.stream, offset, static_cast<int>(whence)) != 0) return rtx_failure(errno);
        position = ftello(slot.stream);
        if (position < 0) return rtx_failure(errno);
    }
    if (position < 0 || position > INT32_MAX) return rtx_failure(RtxError::invalid);
    return static_cast<std::int32_t>(position);
}

}  // namespace

void rtx_open(ApiStream& api, ServiceState& state) {
    const std::uint32_t mode = read_number(api);
    const auto result_register = static_cast<std::int32_t>(read_number(api));
    const char* name = reinterpret_cast<const char*>(memory_at(read_pointer(api)));
    store_result(api, result_register, static_cast<std::uint32_t>(open_into(state, mode, name)));
}

void rtx_seek(ApiStream& api, ServiceState& state) {
    const auto slot_number = static_cast<std::int32_t>(read_number(api));
    const auto offset = static_cast<std::int32_t>(read_number(api));
    const std::uint32_t whence = read_number(api);
    const auto result_register = static_cast<std::int32_t>(read_number(api));
    store_result(api, result_register, static_cast<std::uint32_t>(seek(state, slot_number, offset, whence)));
}

}  // namespace t01
