// The service handlers, one per service of the dispatcher's tables.
#pragma once

#include "runtime/services/service_state.h"

namespace t01 {

void func4(ApiStream& api, ServiceState& state);          // program end
void func5(ApiStream& api, ServiceState& state);          // text output
void func6(ApiStream& api, ServiceState& state);          // option table, command-line queries
void junk_consctrl(ApiStream& api, ServiceState& state);  // console control

void kt01_getcmdlin(ApiStream& api, ServiceState& state);   // the command line into memory
void junk_fclose(ApiStream& api, ServiceState& state);      // file slots
void junk_fopen(ApiStream& api, ServiceState& state);
void junk_freadwrite(ApiStream& api, ServiceState& state);
void junk_pakk(ApiStream& api, ServiceState& state);        // containers, jump conversion
void junk_malloc(ApiStream& api, ServiceState& state);      // memory
void junk_nop(ApiStream& api, ServiceState& state);
void junk_sleep(ApiStream& api, ServiceState& state);       // waiting
void junk_inkey(ApiStream& api, ServiceState& state);       // keys
void junk_time(ApiStream& api, ServiceState& state);        // calendar time

// The runtime extensions (runtime_extensions.h): numbers 0x100 and up.
void rtx_query(ApiStream& api, ServiceState& state);         // which of them there are
void rtx_write(ApiStream& api, ServiceState& state);         // standard streams
void rtx_read(ApiStream& api, ServiceState& state);
void rtx_isatty(ApiStream& api, ServiceState& state);
void rtx_alloc(ApiStream& api, ServiceState& state);         // memory, or 0
void rtx_clock(ApiStream& api, ServiceState& state);         // microseconds
void rtx_console_size(ApiStream& api, ServiceState& state);  // columns and rows
void rtx_open(ApiStream& api, ServiceState& state);          // file slots
void rtx_seek(ApiStream& api, ServiceState& state);

// func6 without the definition marker.
void func6_query(ApiStream& api, ServiceState& state);

// The next accepted key code waiting on standard input, or 0; never waits
// (beyond the moment an escape sequence's rest may take).
int poll_key();

// junk_sleep's wait in milliseconds for exponent e and amount a; below 0
// means none.
std::int32_t sleep_milliseconds(std::int32_t exponent, std::int32_t amount);

}  // namespace t01
