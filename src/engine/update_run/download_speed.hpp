#pragma once
// The download speed that the page shows: measured over a window that starts when the run
// begins and again whenever the source in use changes, and turned into whole bytes per second,
// whole seconds remaining and the "slow" hint that suggests another source.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zelvora {

// Least time between two progress events of one download attempt.
inline constexpr std::chrono::milliseconds DOWNLOAD_PROGRESS_INTERVAL{160};
// The speed is never divided by less, so the first bytes of a window do not read as a burst.
inline constexpr double SPEED_MIN_ELAPSED = 0.05;
// Bytes per second below which a download can be slow.
inline constexpr double SLOW_SPEED_LIMIT = 1'048'576.0;
// Age the window must reach before it may be called slow.
inline constexpr std::chrono::seconds SLOW_GRACE{8};
// "Slow" only while more than this many bytes remain: a switch would not pay off for less.
inline constexpr std::uint64_t SLOW_MIN_REMAINING = 4'194'304;
// A new attempt's last-event instant lies this far back, so its first chunk always reports.
inline constexpr std::chrono::seconds kFirstEventLead{1};

// A double as an unsigned 64-bit count: the fraction dropped, negative values (and NaN) 0,
// values beyond the type's range its largest value.
std::uint64_t saturating_u64(double value);

// A duration in seconds: whole seconds plus nanoseconds / 1e9. Negative durations are 0.
double elapsed_seconds(std::chrono::steady_clock::duration elapsed);

// Bytes per second of `done` bytes measured from `baseline` over `elapsed` seconds (never less
// than SPEED_MIN_ELAPSED); 0 when done is below the baseline.
double measured_speed(std::uint64_t done, std::uint64_t baseline, double elapsed);

std::uint64_t bytes_per_second(double speed);

// ceil(remaining / speed) as whole seconds; absent below 1 byte per second.
std::optional<std::uint64_t> remaining_seconds(std::uint64_t total, std::uint64_t done, double speed);

// The hint to switch sources: slower than SLOW_SPEED_LIMIT with another source to switch to,
// after SLOW_GRACE, and with more than SLOW_MIN_REMAINING bytes to go.
bool slow(double speed, std::size_t source_count, double elapsed, std::uint64_t total, std::uint64_t done);

struct SpeedReading {
    std::uint64_t bytes_per_second = 0;
    std::optional<std::uint64_t> remaining_seconds;
    bool slow = false;
};

// The window the speed is measured over.
class SpeedWindow {
public:
    using Clock = std::chrono::steady_clock;

    SpeedWindow(Clock::time_point start, std::uint64_t baseline, std::uint64_t source)
        : start_(start), baseline_(baseline), source_(source) {}

    // Starts the window again when `source` differs from the one measured, with the bytes
    // completed so far as the baseline, so earlier files do not count for the new source.
    void follow_source(std::uint64_t source, Clock::time_point now, std::uint64_t completed) {
        if (source == source_) return;
        *this = SpeedWindow(now, completed, source);
    }

    SpeedReading read(Clock::time_point now, std::uint64_t done, std::uint64_t total, std::size_t source_count) const;

    Clock::time_point start() const { return start_; }
    std::uint64_t baseline() const { return baseline_; }
    std::uint64_t source() const { return source_; }

private:
    Clock::time_point start_;
    std::uint64_t baseline_;
    std::uint64_t source_;
};

}  // namespace zelvora
