// Waiting in a test for something another process does (a screen shows a
// text, a file appears): the condition polled until it holds or a generous
// limit passes. Tests assert the condition, never the time it took.
#pragma once

#include <chrono>
#include <thread>

namespace t01test {

template <typename F>
bool wait_until(F&& ready, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}

}  // namespace t01test
