#include "shell/window/main_queue.hpp"

#include <utility>

namespace zelvora {
namespace {

using Shared = detail::MainQueueShared;

// Takes one job at a time from the shared list. While a job runs, a post schedules another
// source; if the job runs a nested main loop (a dialog), that source goes on with the same list
// in its order, so no job overtakes an older one.
gboolean drain(gpointer data) {
    auto& shared = *static_cast<std::shared_ptr<Shared>*>(data);
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(shared->mutex);
            shared->scheduled = false;
            if (shared->closed || shared->jobs.empty()) return G_SOURCE_REMOVE;
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        job();
    }
}

void free_shared(gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); }

bool post_to(const std::shared_ptr<Shared>& shared, std::function<void()> job) {
    {
        std::lock_guard lock(shared->mutex);
        if (shared->closed) return false;
        shared->jobs.push_back(std::move(job));
        if (shared->scheduled) return true;
        shared->scheduled = true;
    }
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, drain, new std::shared_ptr<Shared>(shared), free_shared);
    g_source_attach(source, shared->context);
    g_source_unref(source);
    return true;
}

}  // namespace

MainQueue::MainQueue(GMainContext* context) : shared_(std::make_shared<Shared>()) { shared_->context = context; }

MainQueue::~MainQueue() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        dropped.swap(shared_->jobs);
    }
    // The jobs are destroyed here, outside the lock, since their captures may post again.
}

bool MainQueue::post(std::function<void()> job) { return post_to(shared_, std::move(job)); }

bool MainQueue::Poster::post(std::function<void()> job) const { return shared_ && post_to(shared_, std::move(job)); }

}  // namespace zelvora
