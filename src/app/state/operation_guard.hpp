#pragma once
// The busy flag keeps long operations apart. A check or an update takes it through
// begin_operation, which also opens a cancellation token that stop_files can cancel; a launch, a
// folder choice and the launcher's self-update take it directly and cannot be stopped. Both
// guards give the flag back when they end, on every path, a dropped task included.

#include "app/state/launcher_state.hpp"
#include "common/result/result.hpp"

#include <stop_token>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kBusyText = "Зачекайте завершення поточної операції.";

class OperationGuard;

// Sets the busy flag by compare-and-swap and puts a new token into the state's slot; refused with
// kBusyText (changing nothing) while another long operation holds the flag.
Result<OperationGuard> begin_operation(LauncherState& state);

// Held by a check or an update for its whole length.
class OperationGuard {
public:
    OperationGuard(OperationGuard&& other) noexcept;
    OperationGuard& operator=(OperationGuard&&) = delete;
    OperationGuard(const OperationGuard&) = delete;
    OperationGuard& operator=(const OperationGuard&) = delete;
    // Release: end_operation (the running progress record cleared, the token taken out of the
    // slot), then the busy flag is cleared, then the guard's token is dropped.
    ~OperationGuard();

    LauncherState& state() const { return *state_; }
    // A handle of the operation's token for the work it starts; tests see stop_files' cancel.
    std::stop_token token() const { return token_; }
    bool stop_requested() const { return token_.stop_requested(); }

private:
    friend Result<OperationGuard> begin_operation(LauncherState& state);
    OperationGuard(LauncherState& state, std::stop_token token)
        : state_(&state), busy_(&state.busy_flag()), token_(std::move(token)) {}

    // Takes the token out of the slot and drops it without cancelling it. Emptying the slot
    // before the flag is cleared means a stop arriving in between finds nothing and answers false,
    // and the next begin_operation finds the slot empty.
    void end_operation();

    LauncherState* state_;  // null once moved from
    std::atomic<bool>* busy_;
    std::stop_token token_;
};

// The busy flag taken directly, with no token.
class BusyFlagGuard {
public:
    BusyFlagGuard(BusyFlagGuard&& other) noexcept : busy_(std::exchange(other.busy_, nullptr)) {}
    BusyFlagGuard& operator=(BusyFlagGuard&&) = delete;
    BusyFlagGuard(const BusyFlagGuard&) = delete;
    BusyFlagGuard& operator=(const BusyFlagGuard&) = delete;
    ~BusyFlagGuard() {
        if (busy_) busy_->store(false);
    }

private:
    friend Result<BusyFlagGuard> take_busy_flag(LauncherState& state);
    explicit BusyFlagGuard(std::atomic<bool>& busy) : busy_(&busy) {}

    std::atomic<bool>* busy_;  // null once moved from
};

// Sets the busy flag by the same compare-and-swap as begin_operation and with the same refusal.
Result<BusyFlagGuard> take_busy_flag(LauncherState& state);

}  // namespace zelvora
