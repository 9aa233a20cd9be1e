// Fuzz target: the brix translation.
//
// Input: one byte that sizes the output buffer (in steps of 64 bytes, 255
// for the frame's full megabyte), then the source text, cut at its first
// NUL as the frame holds it. Text and output are allocations of exactly
// their sizes. The translation either answers the end of what it wrote,
// inside the buffer, or fails; a full buffer ends the run (status 1)
// through the frame's exit, which here unwinds to the harness.
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "tools/brix/brix_translate.h"
#include "tests/support/exit_trap.h"
#include "tools/common/frame.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t01fuzz::fuzz_input in{data, data + size};
    const std::uint8_t room = in.byte();
    const std::size_t out_size = room == 255 ? tools::output_buffer_size : std::size_t{room} * 64;
    const std::vector<char> text = t01fuzz::as_text(in.rest());
    std::unique_ptr<char[]> out(new char[out_size]);

    char* end = nullptr;
    const int status = t01test::exit_status_of([&] {
        end = tools::brix_translate(text.data(), std::span<char>(out.get(), out_size));
    });
    if (status == -1 && end != nullptr && (end < out.get() || end > out.get() + out_size)) std::abort();
    if (status != -1 && status != 1) std::abort();
    return 0;
}
