// Fuzz target: cmdlin_expr, the evaluator of number arguments, on any text
// (cut at its first NUL, as an argument is). Brackets and signs nest at
// most a fixed depth, so no text runs it out of stack; the answer is any
// 32-bit value.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/services/cmdline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t01fuzz::fuzz_input in{data, data + size};
    const std::vector<char> text = t01fuzz::as_text(in.rest());
    volatile std::int32_t v = t01::cmdlin_expr(text.data());
    (void)v;
    return 0;
}
