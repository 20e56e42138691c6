/*
 * Formats time-out limits for people and builds the client's time-out messages, including the
 * ReadTimer's, which differ before and after the head.
 */
#include "common/http/http_timeouts.hpp"

namespace zelvora {

std::string describe_limit(std::chrono::milliseconds limit) {
    auto ms = limit.count();
    // Zero falls through to "0 ms"; 35000 gives "35 s" and 1500 gives "1500 ms".
    if (ms != 0 && ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

std::string connect_timeout_text(std::chrono::milliseconds limit) {
    return "connection timed out: no connection to the server within " + describe_limit(limit);
}

std::string whole_limit_text(std::chrono::milliseconds limit) {
    return "operation timed out: the request did not complete within " + describe_limit(limit);
}

std::optional<std::string> ReadTimer::expired(Clock::time_point now) const {
    if (now < deadline()) return std::nullopt;
    // Before the head the wait counts from the request's start, after it from the last body piece.
    if (!head_) return "operation timed out: no response received within " + describe_limit(limit_);
    return "operation timed out: no data received for " + describe_limit(limit_);
}

}  // namespace zelvora
