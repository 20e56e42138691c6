/*
 * Tests that Result carries either a value or an error text, is built from plain values or from
 * fail(...), and releases a move-only value from an rvalue.
 */
#include "common/result/result.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace zelvora {
namespace {

Result<int> half(int n) {
    if (n % 2 != 0) return fail("odd");
    return n / 2;
}

TEST(Result, CarriesValueOrError) {
    auto good = half(4);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 2);
    auto bad = half(3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "odd");
}

TEST(Result, MovesOnlyValues) {
    Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
    auto p = std::move(r).value();
    EXPECT_EQ(*p, 7);
}

}  // namespace
}  // namespace zelvora
