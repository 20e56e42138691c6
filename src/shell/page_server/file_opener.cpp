/*
 * Runs one worker thread that takes open requests in order from a queue, opens each through the
 * page files, and posts the result to the main context in a heap-allocated Delivery. The shared
 * alive flag lets deliveries that arrive after the opener is gone skip their callback. The
 * destructor stops the worker, waits for it and discards queued jobs.
 */
#include "shell/page_server/file_opener.hpp"

#include <glib.h>

namespace zelvora {
namespace {

struct Delivery {
    std::shared_ptr<bool> alive;
    FileOpener::Done done;
    std::optional<ServedFile> file;
};

gboolean deliver(gpointer data) {
    auto* delivery = static_cast<Delivery*>(data);
    // The destructor clears this flag on this same thread, so a result queued before teardown
    // never reaches a caller that may be gone.
    if (*delivery->alive) delivery->done(std::move(delivery->file));
    return G_SOURCE_REMOVE;
}

// Runs on the context's thread, or where the context is released for a result never
// delivered, so what `done` holds is never released on the opener's thread.
void drop_delivery(gpointer data) { delete static_cast<Delivery*>(data); }

}  // namespace

FileOpener::FileOpener(std::unique_ptr<PageFiles> files, GMainContext* context)
    : files_(std::move(files)),
      context_(g_main_context_ref(context != nullptr ? context : g_main_context_default())),
      alive_(std::make_shared<bool>(true)),
      thread_([this] { run(); }) {}

FileOpener::~FileOpener() {
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    files_->stop_opening();
    thread_.join();
    // Dropped after the join, so the queued callbacks are released on the destroying thread.
    jobs_.clear();
    g_main_context_unref(context_);
}

void FileOpener::open(std::string url_path, Done done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(url_path), std::move(done)});
    }
    wake_.notify_one();
}

void FileOpener::run() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        auto* delivery = new Delivery{alive_, std::move(job.done), files_->open(job.url_path)};
        g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, deliver, delivery, drop_delivery);
    }
}

}  // namespace zelvora
