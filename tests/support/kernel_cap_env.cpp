// The test build's answer to what of the kernel's confinement t01run may
// use (runtime/confine/kernel_cap.h): T01RUN_TEST_LANDLOCK=N makes N the
// highest Landlock level (0: none), T01RUN_TEST_SECCOMP=0 takes seccomp
// away. Linked only into t01run_capped, never into t01run.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/confine/kernel_cap.h"

namespace t01 {

KernelCap kernel_cap() {
    const char* level = std::getenv("T01RUN_TEST_LANDLOCK");
    const char* seccomp = std::getenv("T01RUN_TEST_SECCOMP");
    return {level != nullptr ? std::atoi(level) : INT_MAX, seccomp == nullptr || std::strcmp(seccomp, "0") != 0};
}

}  // namespace t01
