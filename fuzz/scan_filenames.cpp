// Fuzz target: nestlab's pass, the file-name scan with its layout and
// listing, then the label-stack expansion.
//
// Input: one byte that sizes the output buffer (in steps of 64 bytes, 255
// for the frame's full megabyte), one byte of flags (bit 0 the report line;
// bit 7 asks for the listing, written to /dev/null), one byte for mul
// (-2..253), then the source text, cut at its first NUL. Text and output
// are allocations of exactly their sizes. The run ends as the frame would
// end it (a malformed number with 2, a scan error or a full buffer with 1),
// or the expansion answers the end of its output inside the buffer or fails
// after its message.
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "tests/support/exit_trap.h"
#include "tools/nestlab/filename_table.h"
#include "tools/common/frame.h"
#include "fuzz/fuzz_input.h"
#include "tools/nestlab/lbstk_expand.h"
#include "tools/nestlab/listing.h"
#include "tools/nestlab/scan_filenames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t01fuzz::fuzz_input in{data, data + size};
    const std::uint8_t room = in.byte();
    const std::uint8_t options = in.byte();
    const std::int32_t mul = static_cast<std::int32_t>(in.byte()) - 2;
    const std::size_t out_size = room == 255 ? tools::output_buffer_size : std::size_t{room} * 64;
    const std::vector<char> text = t01fuzz::as_text(in.rest());
    std::unique_ptr<char[]> out(new char[out_size]);
    static auto table = std::make_unique<tools::FilenameTable>();

    char* end = nullptr;
    const int status = t01test::exit_status_of([&] {
        tools::init_filename_table(*table);
        if (tools::scan_filenames(text.data(), *table) != 0) return;
        if (options & 0x80) tools::write_listing("/dev/null", *table);
        end = tools::lbstk_expand(text.data(), std::span<char>(out.get(), out_size), *table, mul, options & 1);
    });
    if (status == -1 && end != nullptr && (end < out.get() || end > out.get() + out_size)) std::abort();
    if (status != -1 && status != 1 && status != 2) std::abort();
    return 0;
}
