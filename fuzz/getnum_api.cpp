// Fuzz target: the API parameter reader (getnum_api, value blocks,
// character mode, the operand rules) and the register operands, as the
// services drive them.
//
// All of the application's memory is one harness buffer:
//
//   +0     the saved-register frame (PUSHAD layout)
//   +32    the caller's stack from its return word on (stack operands 8..71)
//   +288   the parameter stream (the input's tail), then zeros to the end
//
// The reader is compiled with T01_GUEST_WINDOW, so every access it makes to
// application memory (stack words, raw values, the start of a block
// elsewhere) is checked against the buffer, and the stream and every block
// are limited to its end: a pointer that leaves the buffer is the
// application's fault and ends the case, like every fatal report does.
// Register and stack values are small numbers or addresses inside the
// buffer, as the input says.
//
// Input: 16 register and stack seeds (two bytes each), a count k and k
// operation bytes, then the stream. An operand rule is always followed by
// the read it prepares, as in a service.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/api/api_stream.h"
#include "runtime/api/guest_access.h"
#include "runtime/api/registers.h"
#include "tests/support/exit_trap.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/guest_window.h"

namespace {

constexpr std::size_t frame_at = 0;
constexpr std::size_t stack_at = 32;
constexpr std::size_t stack_words = 64;
constexpr std::size_t stream_at = stack_at + 4 * stack_words;
constexpr std::size_t buffer_size = 8192;

std::uint32_t address_of(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// A seed of 16 bits: with the top bit an address inside the buffer, else a
// small number.
std::uint32_t seeded_word(std::uint32_t seed, const std::uint8_t* buffer) {
    if (seed & 0x8000) return address_of(buffer) + (seed & 0x7fff) % buffer_size;
    return seed;
}

void check_ring(const t01::NibbleStream& s) {
    if (s.read_pos < 0 || s.read_pos >= t01::ring_slots) std::abort();
    if (s.write_pos < 0 || s.write_pos >= t01::ring_slots || (s.write_pos & 1)) std::abort();
    const int expect = ((s.read_pos + s.held) % t01::ring_slots + t01::ring_slots) % t01::ring_slots;
    if (expect != s.write_pos) std::abort();
}

void run(t01::ApiStream& api, const std::vector<std::uint8_t>& ops) {
    for (std::uint8_t op : ops) {
        switch (op & 15) {
            case 0: t01::getnum_api(api, t01::read_ordinary); break;
            case 1: t01::getnum_api(api, t01::read_unscaled); break;
            case 2: t01::getnum_api(api, t01::read_list); break;
            case 3: {
                // A result written back by the register-operand form.
                std::uint32_t index = t01::getreg32idx(api);
                t01::write_reg32(api, index, op * 0x01010101u);
                break;
            }
            case 4: t01::read_reg32(api, t01::getreg32idx(api)); break;
            case 5: t01::nibble_match(api, op >> 4); break;
            case 6:
                t01::pointer_operand_rule(api);
                t01::getnum_api(api, t01::read_ordinary);
                break;
            case 7:
                t01::text_operand_rule(api);
                t01::getnum_api(api, t01::read_ordinary);
                break;
            case 8:
                t01::default_nibble_rule(api, op >> 4);
                t01::getnum_api(api, t01::read_ordinary);
                break;
            case 9: t01::char_mode_on(); break;
            case 10: t01::char_mode_off(); break;
            default:
                // A text read as text output does it: count, then characters.
                t01::text_operand_rule(api);
                if (static_cast<std::int32_t>(t01::getnum_api(api, t01::read_ordinary)) == -2) {
                    t01::char_mode_on();
                    for (int i = 0; i < 64 && static_cast<std::int32_t>(t01::getnum_api(api, t01::read_list)) != -2; ++i) {
                    }
                    t01::char_mode_off();
                }
                break;
        }
        check_ring(api.stream);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t01fuzz::fuzz_input in{data, data + size};
    std::vector<std::uint32_t> seeds(16);
    for (std::uint32_t& s : seeds) s = in.word16();
    const std::vector<std::uint8_t> ops = in.take(in.byte());
    const std::vector<std::uint8_t> stream = in.take(buffer_size - stream_at);

    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[buffer_size]());
    std::uint8_t* const b = buffer.get();
    t01::guest_window = {reinterpret_cast<std::uintptr_t>(b), reinterpret_cast<std::uintptr_t>(b + buffer_size)};

    t01::SavedRegisters regs;
    for (int w = 0; w < 8; ++w) regs.word[w] = seeded_word(seeds[static_cast<std::size_t>(w)], b);
    std::memcpy(b + frame_at, &regs, sizeof regs);
    for (std::size_t k = 0; k < stack_words; ++k) {
        // The first eight stack words from the input, the others spread
        // over the buffer.
        std::uint32_t v = k < 8 ? seeded_word(seeds[8 + k], b) : address_of(b) + static_cast<std::uint32_t>(64 * k);
        std::memcpy(b + stack_at + 4 * k, &v, 4);
    }
    if (!stream.empty()) std::memcpy(b + stream_at, stream.data(), stream.size());

    t01::ApiStream api;
    t01::api_stream_start(api, b + stream_at);
    t01::nibble_start(api.stream, b + stream_at, b + buffer_size);
    // The frame lies in the buffer; the reader touches it through this record.
    api.regs = reinterpret_cast<t01::SavedRegisters*>(b + frame_at);
    api.stack_words = reinterpret_cast<std::uintptr_t>(b + stack_at);
    t01::char_mode = {};
    try {
        t01test::exit_status_of([&] { run(api, ops); });
    } catch (const t01::guest_fault_unwind&) {
    }
    t01::char_mode = {};
    return 0;
}
