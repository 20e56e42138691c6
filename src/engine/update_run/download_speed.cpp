/*
 * Turns a speed window's counts into the page's reading: elapsed time becomes seconds, bytes past
 * the baseline are divided by it (at least SPEED_MIN_ELAPSED), and that speed yields whole bytes
 * per second, rounded-up seconds remaining and the slow hint. Each double becomes an integer
 * through saturating_u64.
 */
#include "engine/update_run/download_speed.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelvora {
namespace {

// 2^64, the first double beyond the range of std::uint64_t (its largest value rounds up to it).
constexpr double kTwoToThe64 = 18'446'744'073'709'551'616.0;

std::uint64_t bytes_left(std::uint64_t total, std::uint64_t done) { return total > done ? total - done : 0; }

}  // namespace

std::uint64_t saturating_u64(double value) {
    // NaN fails every comparison, so this negated test sends it to 0 as well.
    if (!(value > 0.0)) return 0;  // also NaN
    // Casting 2^64 or more to std::uint64_t is undefined behaviour, so such values saturate here
    // instead.
    if (value >= kTwoToThe64) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

double elapsed_seconds(std::chrono::steady_clock::duration elapsed) {
    using namespace std::chrono;
    if (elapsed <= steady_clock::duration::zero()) return 0.0;
    const auto whole = duration_cast<seconds>(elapsed);
    const auto nanos = duration_cast<nanoseconds>(elapsed - whole);
    // For example, 2.5 s becomes 2 + 500,000,000 / 1e9 = 2.5.
    return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

double measured_speed(std::uint64_t done, std::uint64_t baseline, double elapsed) {
    const std::uint64_t measured = done > baseline ? done - baseline : 0;
    // For example, 1,000 bytes after 0.01 s are divided by 0.05, which reads 20,000 B/s rather
    // than 100,000.
    return static_cast<double>(measured) / std::max(elapsed, SPEED_MIN_ELAPSED);
}

std::uint64_t bytes_per_second(double speed) { return saturating_u64(speed); }

std::optional<std::uint64_t> remaining_seconds(std::uint64_t total, std::uint64_t done, double speed) {
    if (!(speed >= 1.0)) return std::nullopt;
    // For example, 10,000,000 bytes left at 3,000,000 B/s gives ceil(3.33) = 4 seconds.
    return saturating_u64(std::ceil(static_cast<double>(bytes_left(total, done)) / speed));
}

bool slow(double speed, std::size_t source_count, double elapsed, std::uint64_t total, std::uint64_t done) {
    constexpr double grace = static_cast<double>(SLOW_GRACE.count());
    return speed < SLOW_SPEED_LIMIT && source_count >= 2 && elapsed >= grace &&
           bytes_left(total, done) > SLOW_MIN_REMAINING;
}

SpeedReading SpeedWindow::read(Clock::time_point now, std::uint64_t done, std::uint64_t total,
                               std::size_t source_count) const {
    const double elapsed = elapsed_seconds(now - start_);
    const double speed = measured_speed(done, baseline_, elapsed);
    return SpeedReading{bytes_per_second(speed), remaining_seconds(total, done, speed),
                        slow(speed, source_count, elapsed, total, done)};
}

}  // namespace zelvora
