#include "common/http/http_timeouts.hpp"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using Clock = ReadTimer::Clock;

TEST(HttpTimeouts, TextsNameTheLimit) {
    EXPECT_EQ(describe_limit(35s), "35 s");
    EXPECT_EQ(describe_limit(250ms), "250 ms");
    EXPECT_EQ(describe_limit(1500ms), "1500 ms");
    EXPECT_EQ(connect_timeout_text(10s), "connection timed out: no connection to the server within 10 s");
    EXPECT_EQ(whole_limit_text(5s), "operation timed out: the request did not complete within 5 s");
}

// The wait runs from the start until the head, then from piece to piece; it never adds up.
TEST(ReadTimer, RestartsAtTheHeadAndAtEveryPiece) {
    const auto t0 = Clock::time_point{} + 1h;
    ReadTimer timer(35s, t0);
    EXPECT_EQ(timer.expired(t0 + 34999ms), std::nullopt);
    EXPECT_EQ(timer.expired(t0 + 35s), "operation timed out: no response received within 35 s");

    timer.head_arrived(t0 + 30s);
    EXPECT_EQ(timer.expired(t0 + 64s), std::nullopt);
    EXPECT_EQ(timer.deadline(), t0 + 65s);

    // A slow body that keeps delivering never expires, however long the whole transfer.
    auto now = t0 + 30s;
    for (int piece = 0; piece < 100; ++piece) {
        now += 34s;
        ASSERT_EQ(timer.expired(now), std::nullopt) << piece;
        timer.piece_arrived(now);
    }
    EXPECT_EQ(timer.expired(now + 35s), "operation timed out: no data received for 35 s");
}

}  // namespace
}  // namespace zelvora
