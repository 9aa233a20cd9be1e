// Fuzz target: t01pack --dump on any image.
//
// The input is the whole file, magic included, in a buffer of exactly its
// size (exact_bytes.h); the dump reads it through the shared nibble reader
// bounded by the image's end, whose faults come back to the dump as in
// t01pack. It prints what the image holds or ends with status 1 (its own
// report, also of the reader's faults), and reads nothing behind the image.
#include <cstdio>
#include <cstdlib>
#include <span>

#include "tests/support/exact_bytes.h"
#include "tests/support/exit_trap.h"
#include "packer/image_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::FILE* out = std::fopen("/dev/null", "w");
    const t01test::ExactBytes image(std::span<const std::uint8_t>(data, size));
    const int status =
        t01test::exit_status_of([&] { pack::dump_image({image.data, image.size}, "fuzz.t01", out); });
    if (status != -1 && status != 1) std::abort();
    return 0;
}
