// The runtime's pieces that t01pack uses (the nibble reader, the compact-form
// expansion) end through t01::process_end and report through t01::fatal_line
// and t01::fatal_verbatim. In t01pack the ends are our own exit, and the
// reports are thrown to the caller (reader_fault.h); being defined here,
// they keep the runtime's versions (library t01_fatal) out of the program.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pack_exit.h"
#include "end/process_end.h"
#include "reader_fault.h"

namespace t01 {

void process_end(int status) { pack::pack_exit(status); }

void fatal_line(const char* message) {
    pack::reader_fault fault{};
    std::snprintf(fault.message.data(), fault.message.size(), "%s", message);
    throw fault;
}

void fatal_verbatim(const char* format, ...) {
    pack::reader_fault fault{};
    va_list args;
    va_start(args, format);
    std::vsnprintf(fault.message.data(), fault.message.size(), format, args);
    va_end(args);
    fault.message[std::strcspn(fault.message.data(), "\n")] = '\0';
    throw fault;
}

}  // namespace t01
