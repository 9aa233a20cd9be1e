#include "runtime/debug/signal_stack.h"

#include <array>
#include <csignal>

namespace t01 {

namespace {

alignas(16) std::array<unsigned char, 64 * 1024> signal_stack;
bool installed = false;

}  // namespace

void signal_stack_install() {
    if (installed) return;
    installed = true;
    stack_t ss{};
    ss.ss_sp = signal_stack.data();
    ss.ss_size = signal_stack.size();
    sigaltstack(&ss, nullptr);
}

}  // namespace t01
