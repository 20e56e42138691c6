#include "app/commands/task_runner.hpp"

#include <atomic>
#include <exception>
#include <string>

namespace zelvora {

ThreadTaskRunner::~ThreadTaskRunner() {
    // Joined outside the lock, since a running task may still spawn; repeated until none is left.
    for (;;) {
        std::list<Worker> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        if (workers.empty()) return;
        for (Worker& worker : workers) {
            // Destroyed by the last task that held it: that thread ends on its own right after.
            if (worker.thread.get_id() == std::this_thread::get_id())
                worker.thread.detach();
            else
                worker.thread.join();
        }
    }
}

Status<> ThreadTaskRunner::spawn(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    join_finished();
    try {
        // The entry exists before its thread, so a started thread is never left without one.
        Worker& worker = workers_.emplace_back();
        worker.finished = std::make_shared<std::atomic<bool>>(false);
        try {
            worker.thread = std::thread([task = std::move(task), finished = worker.finished]() mutable noexcept {
                // A task answers its own call; an exception escaping it must not end the program.
                try {
                    task();
                } catch (...) {}
                // What the task holds goes now, while this thread still counts as running: it may
                // be the last reference to this very runner.
                task = nullptr;
                finished->store(true, std::memory_order_release);
            });
        } catch (...) {
            workers_.pop_back();
            throw;
        }
    } catch (const std::exception& error) {
        return fail(std::string("failed to start a task thread: ") + error.what());
    }
    return done;
}

void ThreadTaskRunner::join_finished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished->load(std::memory_order_acquire)) {
            it->thread.join();  // the thread has nothing left to do but return
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace zelvora
