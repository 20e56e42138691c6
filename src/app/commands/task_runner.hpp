#pragma once
// Where task commands run. A task may block for minutes on the network or the disk, so the
// production runner gives every task a thread of its own: no task waits for another to finish.

#include "common/result/result.hpp"

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace zelvora {

class TaskRunner {
public:
    virtual ~TaskRunner() = default;
    // Starts `task` and returns without waiting for it. Fails (and drops the task unrun) when
    // the task cannot be started.
    virtual Status<> spawn(std::function<void()> task) = 0;
};

// One thread per task. Finished threads are joined at the next spawn; the destructor waits for
// every task still running, so whatever the tasks use must outlive the runner. A task may hold
// the last reference to the runner itself: the runner then goes when that task has ended.
class ThreadTaskRunner final : public TaskRunner {
public:
    ThreadTaskRunner() = default;
    ThreadTaskRunner(const ThreadTaskRunner&) = delete;
    ThreadTaskRunner& operator=(const ThreadTaskRunner&) = delete;
    ~ThreadTaskRunner() override;

    Status<> spawn(std::function<void()> task) override;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void join_finished();  // with mutex_ held

    std::mutex mutex_;
    std::list<Worker> workers_;
};

// Runs each task at once on the caller's thread, before spawn returns; for tests.
class InlineTaskRunner final : public TaskRunner {
public:
    Status<> spawn(std::function<void()> task) override {
        task();
        return done;
    }
};

}  // namespace zelvora
