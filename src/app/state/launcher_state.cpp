/*
 * Implements LauncherState's locked accessors. Each getter copies its member under that member's
 * own mutex, and each setter replaces it. The cancellation slot is read, emptied or cancelled in
 * the same way. The process helpers prune the list while holding the list's lock.
 */
#include "app/state/launcher_state.hpp"

namespace zelvora {

std::filesystem::path LauncherState::game_folder() const {
    std::lock_guard lock(game_folder_mutex_);
    // A copy is returned, so the caller can use the path after the lock is released.
    return game_folder_;
}

void LauncherState::set_game_folder(std::filesystem::path folder) {
    std::lock_guard lock(game_folder_mutex_);
    game_folder_ = std::move(folder);
}

std::optional<CheckResult> LauncherState::check_result() const {
    std::lock_guard lock(check_result_mutex_);
    return check_result_;
}

void LauncherState::store_check_result(CheckResult result) {
    std::optional<CheckResult> previous;  // freed after the lock is let go
    std::lock_guard lock(check_result_mutex_);
    previous = std::exchange(check_result_, std::move(result));
}

void LauncherState::clear_check_result() {
    // previous is declared before the guard, so it is destroyed after the guard unlocks. The old
    // result is therefore never destroyed inside the locked step.
    std::optional<CheckResult> previous;
    std::lock_guard lock(check_result_mutex_);
    previous = std::exchange(check_result_, std::nullopt);
}

std::optional<PatchState> LauncherState::running_progress() const {
    std::lock_guard lock(running_progress_mutex_);
    return running_progress_;
}

void LauncherState::keep_running_progress(PatchState progress) {
    std::optional<PatchState> previous;  // freed after the lock is let go
    std::lock_guard lock(running_progress_mutex_);
    previous = std::exchange(running_progress_, std::move(progress));
}

void LauncherState::clear_running_progress() {
    std::optional<PatchState> previous;
    std::lock_guard lock(running_progress_mutex_);
    previous = std::exchange(running_progress_, std::nullopt);
}

void LauncherState::put_cancellation(std::stop_source source) {
    std::lock_guard lock(cancellation_mutex_);
    // Any source already in the slot is replaced without request_stop, so its token is never
    // cancelled.
    cancellation_ = std::move(source);
}

std::optional<std::stop_source> LauncherState::take_cancellation() {
    std::lock_guard lock(cancellation_mutex_);
    // One locked exchange hands back the held source and empties the slot, so two takers cannot
    // both get it.
    return std::exchange(cancellation_, std::nullopt);
}

bool LauncherState::cancel_operation() {
    std::optional<std::stop_source> source;
    {
        std::lock_guard lock(cancellation_mutex_);
        // A copied stop_source shares the original's stop state, so request_stop on the copy
        // cancels the token that is still in the slot.
        source = cancellation_;
    }
    // Stop callbacks run inside request_stop(): never under the slot's lock.
    if (!source) return false;
    source->request_stop();
    // Returns true whenever the slot held a source, even if a stop had already been requested.
    return true;
}

bool LauncherState::has_cancellation() const {
    std::lock_guard lock(cancellation_mutex_);
    return cancellation_.has_value();
}

void prune_exited_games(GameProcessList& list) {
    // erase_if keeps the order of the survivors. Each removed unique_ptr destroys its process
    // object.
    std::erase_if(list, [](const std::unique_ptr<GameProcess>& process) { return process->has_exited(); });
}

std::size_t live_game_count(LauncherState& state) {
    // The count is taken under the same lock as the prune, so it matches the pruned list.
    return state.with_game_processes([](GameProcessList& list) {
        prune_exited_games(list);
        return list.size();
    });
}

}  // namespace zelvora
