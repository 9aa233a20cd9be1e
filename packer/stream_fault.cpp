// The nibble reader's faults in t01pack: thrown to the dump, which reports
// them as its own (reader_fault.h).
#include <cstdio>

#include "format/stream_fault.h"
#include "packer/reader_fault.h"

namespace t01 {

void stream_fault(const char* message) {
    pack::ReaderFault fault{};
    std::snprintf(fault.message.data(), fault.message.size(), "%s", message);
    throw fault;
}

}  // namespace t01
