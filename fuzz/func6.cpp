// Fuzz target: the command-line service as an application drives it:
// func6 definitions (the option table read from the parameter stream),
// the parse of the user's arguments against it, and the queries (counts,
// printed arguments, value parts, number expressions, text copies) and
// kt01_getcmdlin, on arguments that are anything.
//
// Memory is laid out as for the getnum_api target, one harness buffer:
//
//   +0     the saved-register frame      +32   the caller's stack
//   +288   the parameter stream          +6144 room for text copies
//
// and the reader and the query code are compiled with T01_GUEST_WINDOW,
// so that every access to application memory, text copies included, must
// lie inside it (outside is the application's own fault and ends the
// case). Files named by file entries are not opened: the harness's
// slot_open only checks what it is handed.
//
// Input: 16 register and stack seeds (two bytes each), a count k and k
// operation bytes (func6 or kt01_getcmdlin, one call each), the length of
// the stream and the stream, then the arguments, NUL-separated, behind the
// app-file argument.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/api/api_stream.h"
#include "runtime/api/guest_access.h"
#include "tests/support/exit_trap.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/guest_window.h"
#include "runtime/services/cmdline.h"
#include "runtime/services/runtime_state.h"
#include "runtime/services/services.h"
#include "runtime/services/slot_open.h"

namespace t01 {

// Stands in for the file slots: the name must be a whole string.
void slot_open(ServiceState&, int, int slot, const char* name) {
    if (!is_app_slot(slot) || std::strlen(name) > 0x10000) std::abort();
}

}  // namespace t01

namespace {

constexpr std::size_t stack_at = 32;
constexpr std::size_t stack_words = 64;
constexpr std::size_t stream_at = stack_at + 4 * stack_words;
constexpr std::size_t copy_room_at = 6144;
constexpr std::size_t buffer_size = 8192;

std::uint32_t address_of(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

std::uint32_t seeded_word(std::uint32_t seed, const std::uint8_t* buffer) {
    if (seed & 0x8000) return address_of(buffer) + (seed & 0x7fff) % buffer_size;
    if (seed & 0x4000) return address_of(buffer) + copy_room_at;
    return seed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    t01fuzz::fuzz_input in{data, data + size};
    std::vector<std::uint32_t> seeds(16);
    for (std::uint32_t& s : seeds) s = in.word16();
    const std::vector<std::uint8_t> ops = in.take(in.byte() % 16);
    const std::vector<std::uint8_t> stream = in.take(in.word16() % (copy_room_at - stream_at));

    std::vector<std::string> args{"dir/app"};
    std::string current;
    for (std::uint8_t b : in.rest()) {
        if (b != 0) {
            current += static_cast<char>(b);
        } else {
            args.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[buffer_size]());
    std::uint8_t* const b = buffer.get();
    t01::guest_window = {reinterpret_cast<std::uintptr_t>(b), reinterpret_cast<std::uintptr_t>(b + buffer_size)};
    t01::SavedRegisters regs;
    for (int w = 0; w < 8; ++w) regs.word[w] = seeded_word(seeds[static_cast<std::size_t>(w)], b);
    std::memcpy(b, &regs, sizeof regs);
    for (std::size_t k = 0; k < stack_words; ++k) {
        std::uint32_t v = k < 8 ? seeded_word(seeds[8 + k], b) : address_of(b) + copy_room_at;
        std::memcpy(b + stack_at + 4 * k, &v, 4);
    }
    if (!stream.empty()) std::memcpy(b + stream_at, stream.data(), stream.size());

    t01::app_argc = static_cast<int>(args.size());
    t01::app_argv = argv.data();
    t01::cmdlin_init();
    static auto state = std::make_unique<t01::ServiceState>();
    state->option_flags = 0;
    state->last_char = 0;
    t01::char_mode = {};

    t01::ApiStream api;
    t01::api_stream_start(api, b + stream_at);
    t01::nibble_start(api.stream, b + stream_at, b + buffer_size);
    api.regs = reinterpret_cast<t01::SavedRegisters*>(b);
    api.stack_words = reinterpret_cast<std::uintptr_t>(b + stack_at);
    try {
        t01test::exit_status_of([&] {
            for (std::uint8_t op : ops) {
                if (op & 1)
                    t01::kt01_getcmdlin(api, *state);
                else
                    t01::func6(api, *state);
            }
        });
    } catch (const t01::guest_fault_unwind&) {
    }
    t01::char_mode = {};
    return 0;
}
