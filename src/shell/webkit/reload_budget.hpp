#pragma once
// How often a window loads its page again by itself after its web process ended. A web process
// that ends again and again within a short time (a page that brings it down at once) is no longer
// reloaded after a few tries, so the window does not reload forever; ends that lie far apart
// always reload.

#include <array>
#include <chrono>
#include <cstddef>

namespace zelvora {

class ReloadBudget {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::size_t kReloads = 3;          // at most this many reloads...
    static constexpr std::chrono::seconds kWindow{60};  // ...within this long

    // Whether the page may be loaded again for a web process that ended at `now`; a reload that
    // is allowed is counted.
    bool take(TimePoint now);

private:
    std::array<TimePoint, kReloads> recent_{};  // the last reloads, oldest first
    std::size_t count_ = 0;
};

}  // namespace zelvora
