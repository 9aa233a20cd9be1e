#include "runtime/confine/syscall_names.h"

namespace t01 {

namespace {

struct SyscallName {
    long number;
    const char* name;
};

// {number, "name"}, one line per __NR_ definition of <asm/unistd.h> for
// i386, written by this folder's CMakeLists.txt.
constexpr SyscallName syscall_names[] = {
#include "runtime/confine/syscall_names.inc"
};

}  // namespace

const char* syscall_name(long number) {
    for (const SyscallName& s : syscall_names)
        if (s.number == number) return s.name;
    return nullptr;
}

}  // namespace t01
