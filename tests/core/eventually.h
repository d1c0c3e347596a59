// Waiting in tests for a state, never for a time: polls until the condition holds, with a
// deadline generous enough for a loaded machine.
#pragma once

#include <chrono>
#include <thread>

namespace veltrane::testing {

// Polls until `condition` holds; false after a generous deadline.
template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace veltrane::testing
