// c_api: one API call, from the caller's saved registers to its return.
//
// The parameter stream lies at EDI, or (EDI 0) behind the caller's CALL, in
// which case the caller is sent on to the first whole byte behind it. A call
// normally carries one service; the number 3 opens a run of up to 255
// numbers, which a second 3 closes. 0 is a service that does nothing.
//
// The service tables are one line per service: a service joins the runtime
// by adding its line, with its name and the names of its operands for the
// call trace (debug/trace.h). The runtime extensions (runtime_extensions.h)
// are a table of their own, for extension numbers from 0x100 on; every
// other extension number goes to the service set's table.
//
// The dispatcher leaves the call's site and the service it runs in
// current_call for the fault report. With the trace on, the same loop runs
// in a second instance that brackets each service with the trace's two
// calls; off, the trace costs the one test of its flag per call.
#include <array>
#include <cstdio>

#include "runtime/api/guest_access.h"
#include "runtime/api/operands.h"
#include "runtime/debug/call_record.h"
#include "runtime/debug/trace.h"
#include "runtime/end/process_end.h"
#include "runtime/launch/fiber.h"
#include "runtime/services/dispatcher.h"
#include "runtime/services/runtime_extensions.h"
#include "runtime/services/services.h"

namespace t01 {

namespace {

struct ServiceLine {
    std::uint32_t number;
    ServiceHandler handler;
    const char* name;
    const char* operands;  // as the trace names them (TracedService)
};

constexpr ServiceLine service_lines[] = {
    {4, func4, "func4", "code status"},
    {5, func5, "func5", "mode count text*"},
    {6, func6, "func6", ""},
};

constexpr ServiceLine extension_lines[] = {
    {1, kt01_getcmdlin, "kt01_getcmdlin", ""},
    {2, junk_fclose, "junk_fclose", "unused slot"},
    {3, junk_fopen, "junk_fopen", "mode slot kind name$"},
    {4, junk_freadwrite, "junk_freadwrite", "mode slot kind"},
    {7, junk_pakk, "junk_pakk", "operation"},
    {8, junk_malloc, "junk_malloc", "unused size result"},
    {9, junk_nop, "junk_nop", "unused unused unused"},
    {10, junk_sleep, "junk_sleep", "unused exponent amount"},
    {11, junk_inkey, "junk_inkey", "option register"},
    {12, junk_consctrl, "junk_consctrl", ""},
    {13, junk_time, "junk_time", "unused register"},
};

// The runtime extensions, from runtime_extension_first on.
constexpr ServiceLine runtime_extension_lines[] = {
    {0x100, rtx_query, "rtx_query", "word result"},
    {0x101, rtx_write, "rtx_write", "stream length result buffer"},
    {0x102, rtx_read, "rtx_read", "stream length result buffer"},
    {0x103, rtx_isatty, "rtx_isatty", "stream result"},
    {0x104, rtx_alloc, "rtx_alloc", "size result"},
    {0x105, rtx_clock, "rtx_clock", "clock low high"},
    {0x106, rtx_console_size, "rtx_console_size", "columns rows"},
    {0x107, rtx_open, "rtx_open", "mode result name$"},
    {0x108, rtx_seek, "rtx_seek", "slot offset whence result"},
};

template <std::size_t N, std::size_t M>
constexpr std::array<ServiceLine, N> make_table(const ServiceLine (&lines)[M], std::uint32_t first = 0) {
    std::array<ServiceLine, N> table{};
    for (const ServiceLine& line : lines) table[line.number - first] = line;
    return table;
}

constexpr auto services = make_table<8>(service_lines);
constexpr auto extension_services = make_table<16>(extension_lines);
constexpr auto runtime_extensions =
    make_table<runtime_extension_last - runtime_extension_first + 1>(runtime_extension_lines, runtime_extension_first);

const ServiceLine* extension_line(std::uint32_t service) {
    const ServiceLine* line = nullptr;
    if (service < extension_services.size())
        line = &extension_services[service];
    else if (service >= runtime_extension_first && service <= runtime_extension_last)
        line = &runtime_extensions[service - runtime_extension_first];
    return line != nullptr && line->handler != nullptr ? line : nullptr;
}

constexpr std::uint32_t extension_number = 0xffffff;
constexpr std::uint32_t service_none = 0;
constexpr std::uint32_t service_run = 3;

template <bool traced>
inline void run_service(ApiStream& api, const ServiceLine& line, std::uint32_t number, std::int32_t extension) {
    current_call.service = line.name;
    if constexpr (traced) trace_service_begin({line.name, number, extension, line.operands}, api.reads, *api.regs);
    line.handler(api, service_state);
    if constexpr (traced) trace_service_done();
}

template <bool traced>
void run_extension(ApiStream& api) {
    const std::uint32_t service = getnum_api(api, read_ordinary);
    const ServiceLine* line = extension_line(service);
    if (line == nullptr) fatal_verbatim("c_api: junk_error i=%d\n", static_cast<int>(service));
    run_service<traced>(api, *line, extension_number, static_cast<std::int32_t>(service));
}

template <bool traced>
void dispatch(ApiStream& api) {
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
            run_extension<traced>(api);
            continue;
        }
        const ServiceLine* line = service < services.size() ? &services[service] : nullptr;
        if (line == nullptr || line->handler == nullptr)
            fatal_verbatim("c_api: error i=%d\n", static_cast<int>(service));
        run_service<traced>(api, *line, service, -1);
    }
}

}  // namespace

// rtx_query: word w, result register. Bit i of the answer is set when this
// runtime has the runtime extension runtime_extension_first + 32 w + i.
void rtx_query(ApiStream& api, ServiceState&) {
    const std::uint32_t word = read_number(api);
    const auto result_register = read_int(api);
    std::uint32_t bits = 0;
    for (std::uint32_t i = 0; i < 32; ++i) {
        const std::uint64_t service = runtime_extension_first + std::uint64_t{word} * 32 + i;
        if (service <= runtime_extension_last && extension_line(static_cast<std::uint32_t>(service)) != nullptr)
            bits |= 1u << i;
    }
    store_result(api, result_register, bits);
}

extern "C" void c_api(SavedRegisters* regs) {
    fiber_finish_switch_once();

    const std::uintptr_t return_word = return_word_address(regs);
    const bool stream_behind_call = regs->word[saved_word_of(7)] == 0;
    const std::uint32_t site = guest_load32(return_word);
    const std::uint32_t start = stream_behind_call ? site : regs->word[saved_word_of(7)];
    current_call.site = site;
    current_call.regs = regs;
    current_call.serving = 1;

    ApiStream api;
    api_stream_start(api, guest_bytes(start));
    api.regs = regs;
    api.stack_words = return_word;

    if (trace_on) [[unlikely]]
        dispatch<true>(api);
    else
        dispatch<false>(api);

    if (stream_behind_call)
        guest_store32(return_word, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(api_stream_end(api))));
    current_call.serving = 0;
}

}  // namespace t01
