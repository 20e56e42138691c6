#include "app/state/operation_guard.hpp"

#include <utility>

namespace zelvora {
namespace {

// Sequentially consistent, so two commands arriving together cannot both take the flag.
bool try_take(std::atomic<bool>& busy) {
    bool expected = false;
    return busy.compare_exchange_strong(expected, true, std::memory_order_seq_cst);
}

}  // namespace

Result<OperationGuard> begin_operation(LauncherState& state) {
    if (!try_take(state.busy_flag())) return fail(std::string(kBusyText));
    std::stop_source source;
    std::stop_token token = source.get_token();
    state.put_cancellation(std::move(source));
    return OperationGuard(state, std::move(token));
}

OperationGuard::OperationGuard(OperationGuard&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)),
      busy_(std::exchange(other.busy_, nullptr)),
      token_(std::move(other.token_)) {}

OperationGuard::~OperationGuard() {
    if (!state_) return;
    end_operation();
    busy_->store(false);
    token_ = std::stop_token();
}

void OperationGuard::end_operation() {
    // A page loaded from here on has no running operation to show.
    state_->clear_running_progress();
    // The taken token is dropped here; dropping a stop_source never cancels it.
    state_->take_cancellation();
}

Result<BusyFlagGuard> take_busy_flag(LauncherState& state) {
    if (!try_take(state.busy_flag())) return fail(std::string(kBusyText));
    return BusyFlagGuard(state.busy_flag());
}

}  // namespace zelvora
