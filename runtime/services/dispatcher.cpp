// c_api: one API call, from the caller's saved registers to its return.
//
// The parameter stream lies at EDI, or (EDI 0) behind the caller's CALL, in
// which case the caller is sent on to the first whole byte behind it. A call
// normally carries one service; the number 3 opens a run of up to 255
// numbers, which a second 3 closes. 0 is a service that does nothing.
//
// The service tables are one line per service: a service joins the runtime
// by adding its line.
#include <array>
#include <cstdio>

#include "api/guest_access.h"
#include "end/process_end.h"
#include "launch/fiber.h"
#include "services/dispatcher.h"
#include "services/services.h"

namespace t01 {

namespace {

struct ServiceLine {
    std::uint32_t number;
    ServiceHandler handler;
};

constexpr ServiceLine service_lines[] = {
    {4, func4},
    {5, func5},
    {6, func6},
};

constexpr ServiceLine extension_lines[] = {
    {1, kt01_getcmdlin},
    {2, junk_fclose},
    {3, junk_fopen},
    {4, junk_freadwrite},
    {7, junk_pakk},
    {8, junk_malloc},
    {9, junk_nop},
    {10, junk_sleep},
    {11, junk_inkey},
    {12, junk_consctrl},
    {13, junk_time},
};

template <std::size_t N, std::size_t M>
constexpr std::array<ServiceHandler, N> make_table(const ServiceLine (&lines)[M]) {
    std::array<ServiceHandler, N> table{};
    for (const ServiceLine& line : lines) table[line.number] = line.handler;
    return table;
}

constexpr auto services = make_table<8>(service_lines);
constexpr auto extension_services = make_table<16>(extension_lines);

constexpr std::uint32_t extension_number = 0xffffff;
constexpr std::uint32_t service_none = 0;
constexpr std::uint32_t service_run = 3;

void run_extension(ApiStream& api) {
    const std::uint32_t service = getnum_api(api, read_ordinary);
    ServiceHandler handler = service < extension_services.size() ? extension_services[service] : nullptr;
    if (handler == nullptr) fatal_verbatim("c_api: junk_error i=%d\n", static_cast<int>(service));
    handler(api, service_state);
}

}  // namespace

extern "C" void c_api(SavedRegisters* regs) {
    fiber_finish_switch_once();

    const std::uintptr_t return_word = return_word_address(regs);
    const bool stream_behind_call = regs->word[saved_word_of(7)] == 0;
    const std::uint32_t start = stream_behind_call ? guest_load32(return_word) : regs->word[saved_word_of(7)];

    ApiStream api;
    api_stream_start(api, guest_bytes(start));
    api.regs = regs;
    api.stack_words = return_word;

    // The run counter: numbers this call may still read, modulo 256.
    for (std::uint8_t run = 1; run != 0;) {
        --run;
        const std::uint32_t service = getnum_api(api, read_ordinary);
        if (service == service_none) continue;
        if (service == service_run) {
            if (run != 0) break;  // a 3 inside a run closes it
            run = 255;            // a 3 with no number left opens one
            continue;
        }
        if (service == extension_number) {
            run_extension(api);
            continue;
        }
        ServiceHandler handler = service < services.size() ? services[service] : nullptr;
        if (handler == nullptr) fatal_verbatim("c_api: error i=%d\n", static_cast<int>(service));
        handler(api, service_state);
    }

    if (stream_behind_call)
        guest_store32(return_word, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(api_stream_end(api))));
}

}  // namespace t01
