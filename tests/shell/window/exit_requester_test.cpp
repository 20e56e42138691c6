// Ending the loop from a worker thread: the request runs on the main thread while the shell's
// queue exists, and is refused, never run, once it is gone.

#include "shell/window/exit_requester.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zelvora {
namespace {

TEST(ExitRequester, AWorkerThreadsRequestRunsOnTheMainThread) {
    MainQueue queue;
    auto target = std::make_shared<ExitTarget>();
    std::vector<int> codes;
    const auto main_thread = std::this_thread::get_id();
    bool on_main = false;
    target->quit = [&](int code) {
        codes.push_back(code);
        on_main = std::this_thread::get_id() == main_thread;
    };
    const ExitRequester requester(queue.poster(), target);

    std::atomic<bool> taken{false};
    std::thread worker([&] { taken = requester.request(0); });
    worker.join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(codes.empty());  // not before the main thread runs it
    while (codes.empty()) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(codes, std::vector<int>{0});
    EXPECT_TRUE(on_main);
}

TEST(ExitRequester, AfterTheShellIsGoneRequestsAreRefused) {
    auto target = std::make_shared<ExitTarget>();
    int calls = 0;
    target->quit = [&](int) { ++calls; };
    ExitRequester requester;
    {
        MainQueue queue;
        requester = ExitRequester(queue.poster(), target);
        EXPECT_TRUE(requester.request(0));  // queued, then dropped with the queue
        target->quit = nullptr;             // what the shell does when it goes
    }
    std::atomic<bool> taken{true};
    std::thread worker([&] { taken = requester.request(0); });
    worker.join();
    EXPECT_FALSE(taken);
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_EQ(calls, 0);
}

TEST(ExitRequester, AQueuedRequestReachesNothingOnceTheShellLetGo) {
    MainQueue queue;
    auto target = std::make_shared<ExitTarget>();
    int calls = 0;
    target->quit = [&](int) { ++calls; };
    const ExitRequester requester(queue.poster(), target);
    EXPECT_TRUE(requester.request(0));
    target->quit = nullptr;
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_EQ(calls, 0);
}

TEST(ExitRequester, ADefaultMadeRequesterTakesNothing) { EXPECT_FALSE(ExitRequester().request(0)); }

}  // namespace
}  // namespace zelvora
