#pragma once
// One first-in, first-out queue of jobs for the main thread. Worker threads post command
// answers and events here, so the page receives them in the order they were sent: an
// operation's last event before its answer.

#include <glib.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace zelvora {

namespace detail {
struct MainQueueShared {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    bool scheduled = false;
    bool closed = false;
    GMainContext* context = nullptr;
};
}  // namespace detail

class MainQueue {
public:
    // Jobs run on `context` (the default main context when null) while its loop runs.
    explicit MainQueue(GMainContext* context = nullptr);
    ~MainQueue();  // pending jobs are dropped, never run
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // Safe from any thread, also while the queue is being destroyed: a job posted after that
    // is dropped, and the answer is false.
    bool post(std::function<void()> job);

    // A handle that keeps posting safe after the queue itself is gone.
    // A default-made poster drops every job.
    class Poster {
    public:
        Poster() = default;
        // False when the job was dropped: the queue is gone or this poster is default-made.
        bool post(std::function<void()> job) const;

    private:
        friend class MainQueue;
        explicit Poster(std::shared_ptr<detail::MainQueueShared> shared) : shared_(std::move(shared)) {}
        std::shared_ptr<detail::MainQueueShared> shared_;
    };
    Poster poster() const { return Poster(shared_); }

private:
    std::shared_ptr<detail::MainQueueShared> shared_;
};

}  // namespace zelvora
