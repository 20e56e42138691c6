// The order of the main-thread queue that carries answers and events: per posting thread, around
// jobs posted from jobs and nested main loops, and nothing after the queue is gone.

#include "shell/window/main_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zelvora {
namespace {

// Drains the default context until `count` jobs ran.
void run_until(const std::atomic<int>& ran, int count) {
    while (ran.load() < count) g_main_context_iteration(nullptr, TRUE);
}

TEST(MainQueue, RunsJobsFromManyThreadsOnTheMainThreadInPostingOrderPerThread) {
    MainQueue queue;
    constexpr int kThreads = 4;
    constexpr int kJobs = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> ran{0};
    const auto main_thread = std::this_thread::get_id();
    std::atomic<bool> off_main{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kJobs; ++i) {
                queue.post([&, t, i] {
                    if (std::this_thread::get_id() != main_thread) off_main = true;
                    seen[t].push_back(i);
                    ++ran;
                });
            }
        });
    }
    run_until(ran, kThreads * kJobs);
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(off_main);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kJobs));
        for (int i = 0; i < kJobs; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

TEST(MainQueue, JobsPostedFromAJobRunAfterItAndJobsAfterTheQueueIsGoneAreDropped) {
    std::vector<int> order;
    std::atomic<int> ran{0};
    MainQueue::Poster poster;
    {
        MainQueue queue;
        poster = queue.poster();
        queue.post([&] {
            order.push_back(1);
            queue.post([&] {
                order.push_back(3);
                ++ran;
            });
            ++ran;
        });
        queue.post([&] {
            order.push_back(2);
            ++ran;
        });
        run_until(ran, 3);
        queue.post([&] { order.push_back(99); });  // never runs: the queue is destroyed first
    }
    poster.post([&] { order.push_back(100); });
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A job that runs a nested main loop (as a modal dialog does): the jobs behind it run inside
// that loop in their order, and a job posted meanwhile never overtakes them.
TEST(MainQueue, NestedMainLoopKeepsTheOrder) {
    MainQueue queue;
    std::vector<int> order;
    std::atomic<int> ran{0};
    queue.post([&] {
        order.push_back(1);
        queue.post([&] {
            order.push_back(4);
            ++ran;
        });
        while (ran.load() < 3) g_main_context_iteration(nullptr, TRUE);  // the "dialog"
        ++ran;
    });
    for (int n : {2, 3}) {
        queue.post([&, n] {
            order.push_back(n);
            ++ran;
        });
    }
    run_until(ran, 4);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace zelvora
