// The thread-per-task runner: a task that blocks never holds up the ones after it.

#include "app/commands/task_runner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

namespace zelvora {
namespace {

TEST(ThreadTaskRunnerTest, ABlockedTaskDoesNotHoldUpTheNextOne) {
    std::latch second_ran(1);
    std::atomic<bool> first_saw_second{false};
    {
        ThreadTaskRunner runner;
        // The first task waits for the second one; with a fixed single worker this would hang.
        ASSERT_TRUE(runner
                        .spawn([&] {
                            second_ran.wait();
                            first_saw_second = true;
                        })
                        .ok());
        ASSERT_TRUE(runner.spawn([&] { second_ran.count_down(); }).ok());
        for (int i = 0; i < 50; ++i) ASSERT_TRUE(runner.spawn([] {}).ok());  // finished threads are reaped
    }                                                                        // waits for every task
    EXPECT_TRUE(first_saw_second);
}

}  // namespace
}  // namespace zelvora
