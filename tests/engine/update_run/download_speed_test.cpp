/*
 * Checks the arithmetic behind download progress: the saturating conversion from double to u64,
 * elapsed seconds, speed since a baseline, remaining time, the slow hint, and the SpeedWindow that
 * follows one source. Each helper is first tested alone at its boundaries, mostly from case
 * tables. Then SpeedWindow ties them together. read() turns the time since the window's start, the
 * bytes since its baseline and the bytes still due into a SpeedReading. follow_source() restarts
 * the window only when the source index changes.
 */
#include "engine/update_run/download_speed.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelvora {
namespace {

using namespace std::chrono_literals;
// The ceiling expected wherever a result overflows u64.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMiB = 1'048'576;

TEST(DownloadSpeed, SaturatingConversion) {
    struct Case {
        double value;
        std::uint64_t expected;
    };
    // Conversion truncates toward zero and clamps. Negatives, NaN and negative infinity give 0,
    // 1.99 gives 1, and 2^64 or more gives kMax. 2^53+1 cannot be held by a double, so the literal
    // is already 2^53 and the conversion must add no further error.
    const Case cases[] = {
        {-1.0, 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
        {0.0, 0},
        {0.5, 0},
        {1.99, 1},
        {9'007'199'254'740'993.0, 9'007'199'254'740'992},               // the nearest double, exactly
        {18'446'744'073'709'549'568.0, 18'446'744'073'709'549'568ULL},  // the largest double below 2^64
        {18'446'744'073'709'551'616.0, kMax},                           // 2^64
        {1e300, kMax},
        {std::numeric_limits<double>::infinity(), kMax},
    };
    for (const Case& c : cases) {
        // The loop shares one assertion, so the trace names the failing input.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(saturating_u64(c.value), c.expected);
    }
}

TEST(DownloadSpeed, ElapsedAndMeasuredSpeed) {
    EXPECT_DOUBLE_EQ(elapsed_seconds(1500ms), 1.5);
    // Ten seconds plus one nanosecond shows that nanosecond resolution survives the conversion.
    EXPECT_DOUBLE_EQ(elapsed_seconds(std::chrono::nanoseconds(10'000'000'001)), 10.000000001);
    // A negative duration clamps to zero rather than giving negative time.
    EXPECT_DOUBLE_EQ(elapsed_seconds(-5s), 0.0);

    // The baseline is subtracted before dividing: (3000 - 1000) / 2.0 = 1000.
    EXPECT_DOUBLE_EQ(measured_speed(3000, 1000, 2.0), 1000.0);
    EXPECT_DOUBLE_EQ(measured_speed(500, 1000, 2.0), 0.0);     // done below the baseline
    // Elapsed time has a floor of 0.05 s, so both 0 and 0.01 give 1000 / 0.05 = 20000.
    EXPECT_DOUBLE_EQ(measured_speed(1000, 0, 0.0), 20'000.0);  // divided by 0.05 at least
    EXPECT_DOUBLE_EQ(measured_speed(1000, 0, 0.01), 20'000.0);
}

TEST(DownloadSpeed, HalfAByteASecondShowsNothing) {
    // A speed below one byte per second, zero or NaN gives no estimate instead of a huge or
    // undefined time.
    EXPECT_EQ(bytes_per_second(0.5), 0u);
    EXPECT_EQ(remaining_seconds(1000, 0, 0.5), std::nullopt);
    EXPECT_EQ(remaining_seconds(1000, 0, 0.0), std::nullopt);
    EXPECT_EQ(remaining_seconds(1000, 0, std::nan("")), std::nullopt);
}

TEST(DownloadSpeed, RemainingSecondsRoundUpAndSaturate) {
    EXPECT_EQ(remaining_seconds(1000, 0, 1.0), 1000u);
    EXPECT_EQ(remaining_seconds(1000, 1, 3.0), 333u);  // 999 / 3
    EXPECT_EQ(remaining_seconds(1000, 0, 3.0), 334u);  // 333.3 rounds up
    EXPECT_EQ(remaining_seconds(1000, 1000, 5.0), 0u);
    EXPECT_EQ(remaining_seconds(10, 20, 5.0), 0u);  // more done than the total: nothing left
    EXPECT_EQ(remaining_seconds(kMax, 0, 1.0), kMax);
    // kMax as a double rounds up to 2^64. The expected value goes through the same saturating
    // path, so the result stays clamped.
    EXPECT_EQ(remaining_seconds(kMax, 0, 1.5), saturating_u64(std::ceil(static_cast<double>(kMax) / 1.5)));
    // 1e25 is far above 2^64, about 1.8e19, and clamps.
    EXPECT_EQ(bytes_per_second(1e25), kMax);
}

TEST(DownloadSpeed, SlowNeedsEveryCondition) {
    struct Case {
        const char* name;
        double speed;
        std::size_t sources;
        double elapsed;
        std::uint64_t total, done;
        bool expected;
    };
    const double kib900 = 900.0 * 1024;
    // Slow needs all four conditions: a speed strictly below 1 MiB/s, at least two sources, a
    // window at least 8 s old, and more than 4 MiB left. Each case flips one of them at its edge.
    const Case cases[] = {
        {"900 KiB/s for 10 s, 20 MiB left, two sources", kib900, 2, 10.0, 30 * kMiB, 10 * kMiB, true},
        {"the same with one source", kib900, 1, 10.0, 30 * kMiB, 10 * kMiB, false},
        {"exactly 1 MiB/s is not slow", 1'048'576.0, 2, 10.0, 30 * kMiB, 0, false},
        {"just below 1 MiB/s", 1'048'575.9, 2, 10.0, 30 * kMiB, 0, true},
        {"a window younger than 8 s", kib900, 2, 7.999, 30 * kMiB, 0, false},
        {"a window exactly 8 s old", kib900, 2, 8.0, 30 * kMiB, 0, true},
        {"exactly 4 MiB left", kib900, 2, 10.0, 10 * kMiB, 6 * kMiB, false},
        {"4 MiB and a byte left", kib900, 2, 10.0, 10 * kMiB + 1, 6 * kMiB, true},
        {"more done than the total", kib900, 2, 10.0, kMiB, 2 * kMiB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slow(c.speed, c.sources, c.elapsed, c.total, c.done), c.expected);
    }
}

TEST(DownloadSpeed, WindowRestartsOnlyForAnotherSource) {
    // Starting 100 s after the epoch keeps t0 apart from a default time point.
    const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
    SpeedWindow window(t0, 0, 0);

    // The same source index keeps the start and the baseline, whatever bytes are passed.
    window.follow_source(0, t0 + 5s, 5000);  // same source: the window goes on
    EXPECT_EQ(window.start(), t0);
    EXPECT_EQ(window.baseline(), 0u);

    // 9 MiB in 10 s with 25 MiB of 34 left and two sources.
    SpeedReading reading = window.read(t0 + 10s, 9 * kMiB, 34 * kMiB, 2);
    // 9 * 1048576 / 10 = 943718.4.
    EXPECT_EQ(reading.bytes_per_second, 943'718u);  // 9 MiB / 10 s, fraction dropped
    // 25 MiB is 26214400 bytes; 26214400 / 943718.4 is about 27.8.
    EXPECT_EQ(reading.remaining_seconds, 28u);      // ceil(25 MiB / 943718.4)
    // Every condition holds: 10 s is at least 8, there are two sources, the speed is below 1
    // MiB/s, and 25 MiB is more than 4 MiB.
    EXPECT_TRUE(reading.slow);

    // A different index moves the start to the given time and the baseline to the bytes done then.
    window.follow_source(1, t0 + 10s, 9 * kMiB);
    EXPECT_EQ(window.start(), t0 + 10s);
    EXPECT_EQ(window.baseline(), 9 * kMiB);
    EXPECT_EQ(window.source(), 1u);
    reading = window.read(t0 + 12s, 10 * kMiB, 34 * kMiB, 2);
    // (10 - 9) MiB over 2 s is 524288.
    EXPECT_EQ(reading.bytes_per_second, kMiB / 2);  // only the bytes since the switch count
    EXPECT_FALSE(reading.slow);                     // the new window is only 2 s old
}

}  // namespace
}  // namespace zelvora
