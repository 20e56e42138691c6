#pragma once
// Ending the event loop from a worker thread. The request travels through the main-thread
// queue and reaches the shell only while it exists: a requester may outlive the window, and
// then it reports that nobody took the request.

#include "shell/window/main_queue.hpp"

#include <functional>
#include <memory>

namespace zelvora {

// What a request reaches on the main thread. The shell sets `quit` and empties it when it goes;
// both happen on the main thread, where the requests run, so no lock is needed.
struct ExitTarget {
    std::function<void(int)> quit;
};

class ExitRequester {
public:
    ExitRequester() = default;  // takes no request
    ExitRequester(MainQueue::Poster poster, std::shared_ptr<ExitTarget> target)
        : poster_(std::move(poster)), target_(std::move(target)) {}

    // Safe from any thread. False when the shell's queue no longer takes jobs (the shell is
    // gone), so the caller can end the process itself.
    bool request(int code) const;

private:
    MainQueue::Poster poster_;
    std::shared_ptr<ExitTarget> target_;
};

}  // namespace zelvora
