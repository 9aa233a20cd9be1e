// Fuzz target: the section loader on an image in memory, without launching
// it.
//
// The input is the image body (what follows the magic 0x54 0x01). The image
// lies in an allocation of exactly its size and its stream is limited to
// that end, as start-up limits it to the image's end. The code area and the
// guest memory are allocations of exactly their sizes; the code area is
// smaller than the runtime's so that small inputs reach its limit, and the
// guest memory ends a little behind the start of the data region. A fault
// of the loader (one line, status 1) ends the case; a load that succeeds
// must answer an entry inside the code it wrote and must not have taken
// any of its header from behind the image's end.
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/support/exit_trap.h"
#include "fuzz/fuzz_input.h"
#include "runtime/launch/records.h"
#include "runtime/loader/load_sections.h"
#include "runtime/loader/work_areas.h"

namespace {

constexpr std::uint32_t code_size = 8192;
constexpr std::uint32_t guest_size = t01::guest_data + 8192;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<std::uint8_t[]> code(new std::uint8_t[code_size]);
    static std::unique_ptr<std::uint8_t[]> guest(new std::uint8_t[guest_size]);

    std::vector<std::uint8_t> image{0x54, 0x01};
    image.insert(image.end(), data, data + size);
    image.shrink_to_fit();
    const std::uint8_t* end = image.data() + image.size();

    t01::NibbleStream stream;
    t01::nibble_start(stream, image.data() + 2, end);
    t01::LaunchRecord record{};
    bool newline_at_exit = true;
    const t01::LoadTarget target{code.get(), code_size, guest.get(), guest_size};
    std::uint32_t entry = 0;
    const int status = t01test::exit_status_of(
        [&] { entry = t01::load_sections(stream, end, target, record, newline_at_exit); });
    if (status == -1 && (entry >= code_size || t01::nibbles_before_limit(stream) < 0)) std::abort();
    return 0;
}
