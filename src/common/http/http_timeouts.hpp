#pragma once
// The read time-out of one request and the texts of the client's time-outs.

#include <chrono>
#include <optional>
#include <string>

namespace zelvora {

// "35 s" for whole seconds, "250 ms" otherwise.
std::string describe_limit(std::chrono::milliseconds limit);

std::string connect_timeout_text(std::chrono::milliseconds limit);
std::string whole_limit_text(std::chrono::milliseconds limit);

// Runs from the start of a request until the response head has arrived, then between two
// pieces of the body: each piece starts the wait again. Works on given instants, so the
// caller decides the clock.
class ReadTimer {
public:
    using Clock = std::chrono::steady_clock;

    ReadTimer(std::chrono::milliseconds limit, Clock::time_point start) : limit_(limit), last_(start) {}

    void head_arrived(Clock::time_point now) {
        head_ = true;
        last_ = now;
    }
    void piece_arrived(Clock::time_point now) { last_ = now; }

    Clock::time_point deadline() const { return last_ + limit_; }

    // The time-out text once the deadline has passed, nothing before.
    std::optional<std::string> expired(Clock::time_point now) const;

private:
    std::chrono::milliseconds limit_;
    Clock::time_point last_;
    bool head_ = false;
};

}  // namespace zelvora
