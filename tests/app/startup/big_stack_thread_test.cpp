// Work run on a thread of its own with the stack it asks for, and the system's reason when that
// thread cannot be made.

#include "app/startup/big_stack_thread.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>

namespace zelvora {
namespace {

TEST(BigStackThread, RunsTheWorkOnAThreadWithTheRequestedStack) {
    std::size_t stack = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    auto ran = run_on_thread_with_stack(kContextThreadStack, [&] {
        other_thread = !pthread_equal(pthread_self(), caller);
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    });
    ASSERT_TRUE(ran);
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack, std::size_t{8 * 1024 * 1024});
}

TEST(BigStackThread, ReportsTheSystemsReasonWhenTheThreadCannotBeMade) {
    bool ran_work = false;
    auto ran = run_on_thread_with_stack(1, [&] { ran_work = true; });
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), "Invalid argument (os error 22)");
    EXPECT_FALSE(ran_work);
}

}  // namespace
}  // namespace zelvora
