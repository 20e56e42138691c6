#pragma once
// Runs one function on a new thread with a stack of a given size and waits for it. The main
// thread's stack is smaller than what building the application context may need.

#include "common/result/result.hpp"

#include <cstddef>
#include <functional>

namespace zelvora {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;  // 8 MiB

// Fails with the system's reason (strerror + " (os error N)") when the thread cannot be made;
// otherwise `work` has run to its end when this returns.
Status<> run_on_thread_with_stack(std::size_t stack_size, std::function<void()> work);

}  // namespace zelvora
