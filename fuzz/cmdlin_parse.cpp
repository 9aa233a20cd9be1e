// Fuzz target: the parse of the application's arguments against an option
// table (cmdlin_parse) and the usage text (func06_putusage), on random
// tables and argument lists.
//
// Input: the entry count (0..64), the first positional entry (a byte; with
// bit 7 none), then per entry a byte of type and flags, a name (length
// byte, at most 31 bytes) and a usage text (length byte, at most 63
// bytes), all cut at their first NUL as a definition leaves them; the rest
// is the argument list, NUL-separated, behind the app-file argument
// "dir/app". The table is what a definition can declare, so it keeps the
// records' limits; the arguments are anything, up to 300 of them (the
// parse refuses more than 254). Its ends (usage on request, a missing
// required entry, a fault) unwind to the harness; the usage text is
// printed after every parse that returns.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/exit_trap.h"
#include "fuzz/fuzz_input.h"
#include "runtime/services/cmdline.h"
#include "runtime/services/runtime_state.h"
#include "runtime/services/service_state.h"

namespace {

constexpr std::uint8_t types[] = {t01::option_type_file, t01::option_type_number, t01::option_type_switch,
                                  t01::option_type_text, t01::option_type_arguments, t01::option_type_cmdline,
                                  7, 0x80};

void take_text(t01fuzz::fuzz_input& in, char* field, std::size_t room) {
    std::vector<std::uint8_t> bytes = in.take(in.byte() % room);
    std::size_t n = 0;
    for (std::uint8_t b : bytes) {
        if (b == 0) break;
        field[n++] = static_cast<char>(b);
    }
    field[n] = '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto rs = std::make_unique<t01::RuntimeState>();
    static auto state = std::make_unique<t01::ServiceState>();
    t01fuzz::fuzz_input in{data, data + size};

    const int count = in.byte() % (t01::max_entries + 1);
    const std::uint8_t positional = in.byte();
    rs->entry_count = count;
    rs->first_positional = (positional & 0x80) ? t01::no_positional : positional % (count + 2);
    rs->table_state = 1;
    for (int k = 0; k < count; ++k) {
        t01::OptionEntry& e = rs->option_table[static_cast<std::size_t>(k)];
        const std::uint8_t tf = in.byte();
        e.type = types[tf & 7];
        e.flags = (tf >> 3) & 3;
        take_text(in, e.name, sizeof e.name);
        take_text(in, e.usage, sizeof e.usage);
    }

    std::vector<std::string> args{"dir/app"};
    std::string current;
    for (std::uint8_t b : in.rest()) {
        if (b != 0) {
            current += static_cast<char>(b);
            continue;
        }
        args.push_back(current);
        current.clear();
        if (args.size() > 300) break;
    }
    if (!current.empty()) args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    t01::app_argc = static_cast<int>(args.size());
    t01::app_argv = argv.data();
    rs->app_name = args[0].c_str() + 4;
    state->option_flags = 0;

    const int status = t01test::exit_status_of([&] {
        t01::cmdlin_parse(*rs, *state);
        t01::func06_putusage(*rs);
    });
    if (status != -1 && status != 0 && status != 1) std::abort();
    if (status == -1) {
        // The map ends at the end mark and names entries in the table.
        if (rs->arg_map[t01::app_argc] != t01::arg_end) std::abort();
        for (int i = 1; i < t01::app_argc; ++i) {
            const std::uint8_t k = rs->arg_map[i] & t01::arg_entry_bits;
            if (k != t01::arg_no_entry && k != t01::arg_runtime_option && k >= count) std::abort();
        }
        if (std::memchr(rs->cmdline, '\0', sizeof rs->cmdline) == nullptr) std::abort();
    }
    return 0;
}
