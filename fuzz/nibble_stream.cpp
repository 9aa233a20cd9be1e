// Fuzz target: the nibble stream reader (numbers, lengths, skip_value,
// unget) on a stream in memory.
//
// Input: a count k, k operation bytes, then the stream's bytes. The stream
// lies behind a pad in one allocation of exactly the input's size and is
// limited to its end, as start-up limits the image's stream to its end:
// no fetch may touch memory behind the limit. After every operation the
// ring must be consistent: positions in range, the write position even and
// equal to the read position plus what is held (mod 16). A fault of the
// reader (its fatal messages) ends the case.
#include <cstdlib>
#include <vector>

#include "tests/support/exit_trap.h"
#include "format/nibble_stream.h"
#include "fuzz/fuzz_input.h"

namespace {

// Ungets move the fetch position back by a byte for every two nibbles; the
// pad in front of the stream keeps that inside the allocation.
constexpr std::size_t pad = 64;
constexpr int most_ungets = 2 * pad - 16;

void check_ring(const t01::NibbleStream& s) {
    if (s.read_pos < 0 || s.read_pos >= t01::ring_slots) std::abort();
    if (s.write_pos < 0 || s.write_pos >= t01::ring_slots || (s.write_pos & 1)) std::abort();
    if (s.held > t01::ring_slots) std::abort();
    const int expect = ((s.read_pos + s.held) % t01::ring_slots + t01::ring_slots) % t01::ring_slots;
    if (expect != s.write_pos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t01fuzz::fuzz_input in{data, data + size};
    const std::vector<std::uint8_t> ops = in.take(in.byte());
    std::vector<std::uint8_t> buffer(pad, 0);
    const std::vector<std::uint8_t> stream = in.rest();
    buffer.insert(buffer.end(), stream.begin(), stream.end());
    buffer.shrink_to_fit();
    const std::uint8_t* start = buffer.data() + pad;
    const std::uint8_t* limit = buffer.data() + buffer.size();

    t01::NibbleStream s;
    t01::nibble_start(s, start, limit);
    int ungets = 0;
    t01test::exit_status_of([&] {
        for (std::uint8_t op : ops) {
            switch (op & 7) {
                case 0: t01::getnum_stream(s, false); break;
                case 1: t01::getnum_stream(s, true); break;
                case 2: t01::getlen(s); break;
                case 3: t01::skip_value(s); break;
                case 4:
                    if (ungets++ < most_ungets) t01::nibble_unget(s, op >> 4);
                    break;
                case 5: t01::nibble_fill(s); break;
                case 6:
                    t01::nibble_fill(s);
                    t01::nibble_consume(s);
                    break;
                case 7:
                    // A fresh start somewhere in the stream.
                    t01::nibble_start(s, start + (stream.empty() ? 0 : (op >> 3) % stream.size()), limit);
                    ungets = 0;
                    break;
            }
            check_ring(s);
        }
    });
    return 0;
}
