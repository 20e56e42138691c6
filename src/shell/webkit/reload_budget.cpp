#include "shell/webkit/reload_budget.hpp"

#include <algorithm>

namespace zelvora {

bool ReloadBudget::take(TimePoint now) {
    // Reloads older than the window no longer count.
    std::size_t expired = 0;
    while (expired < count_ && now - recent_[expired] >= kWindow) ++expired;
    std::copy(recent_.begin() + expired, recent_.begin() + count_, recent_.begin());
    count_ -= expired;
    if (count_ == kReloads) return false;
    recent_[count_++] = now;
    return true;
}

}  // namespace zelvora
