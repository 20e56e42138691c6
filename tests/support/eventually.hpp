#pragma once
// Waiting in tests for what another thread or process makes true.

#include <chrono>
#include <thread>

namespace zelvora::testing {

// Polls `done` until it holds or 20 s have passed; gives whether it held. The limit is generous
// on purpose: a busy machine may be slow to run a thread or start a process, and a passing
// test waits only as long as it must.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace zelvora::testing
