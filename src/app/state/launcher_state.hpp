#pragma once
// The one record of mutable state that the page commands share. Immediate commands use it on
// the main thread while task commands use it on worker threads, so every member that is more
// than a word sits behind a mutex of its own, taken for one short step (a read, a copy, a
// replacement, a cancel) and never while another of them is held: the locks need no order.
// The selected source index and the busy flag are atomics.

#include "app/state/game_process.hpp"
#include "engine/progress/patch_state.hpp"
#include "engine/records/check_result.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace zelvora {

using GameProcessList = std::vector<std::unique_ptr<GameProcess>>;

class LauncherState {
public:
    LauncherState(std::filesystem::path game_folder_file, std::filesystem::path game_folder)
        : game_folder_file_(std::move(game_folder_file)), game_folder_(std::move(game_folder)) {}

    LauncherState(const LauncherState&) = delete;
    LauncherState& operator=(const LauncherState&) = delete;

    // Where the remembered game folder is written; fixed for the whole run.
    const std::filesystem::path& game_folder_file() const { return game_folder_file_; }

    // ---- game folder
    std::filesystem::path game_folder() const;
    void set_game_folder(std::filesystem::path folder);
    // Runs `step` with the folder while its lock is held, for a lookup that must see one folder
    // from start to end. `step` must not touch another locked member.
    template <class Step>
    decltype(auto) with_game_folder(Step&& step) const {
        std::lock_guard lock(game_folder_mutex_);
        return std::forward<Step>(step)(std::as_const(game_folder_));
    }

    // ---- cached check result
    std::optional<CheckResult> check_result() const;  // a copy
    void store_check_result(CheckResult result);
    void clear_check_result();
    // Runs `step` with the cached result (or none) while its lock is held; same rule as above.
    template <class Step>
    decltype(auto) with_check_result(Step&& step) const {
        std::lock_guard lock(check_result_mutex_);
        return std::forward<Step>(step)(std::as_const(check_result_));
    }

    // ---- the running check's or update's latest progress record
    // Kept for a page loaded while the operation runs, which shows it at once instead of waiting
    // for the next record. The operation's guard clears it when the operation ends, on every path.
    std::optional<PatchState> running_progress() const;  // a copy
    void keep_running_progress(PatchState progress);
    void clear_running_progress();

    // ---- running game processes
    // Runs `step` with the list while its lock is held; same rule as above.
    template <class Step>
    decltype(auto) with_game_processes(Step&& step) {
        std::lock_guard lock(game_processes_mutex_);
        return std::forward<Step>(step)(game_processes_);
    }

    // ---- cancellation slot (used by begin_operation, the guard's release and stop_files)
    // Puts `source` into the slot; a token still there is dropped without being cancelled.
    void put_cancellation(std::stop_source source);
    // Empties the slot and gives what it held.
    std::optional<std::stop_source> take_cancellation();
    // Cancels the token in the slot and leaves it there; false when the slot is empty.
    bool cancel_operation();
    bool has_cancellation() const;

    // ---- atomics
    // Index into the cached result's sources that the update downloads from.
    std::atomic<std::uint64_t>& selected_source() { return selected_source_; }
    // True exactly while one long operation runs; set only by compare-and-swap from false.
    std::atomic<bool>& busy_flag() { return busy_; }
    const std::atomic<bool>& busy_flag() const { return busy_; }

private:
    const std::filesystem::path game_folder_file_;

    mutable std::mutex game_folder_mutex_;
    std::filesystem::path game_folder_;

    mutable std::mutex check_result_mutex_;
    std::optional<CheckResult> check_result_;

    mutable std::mutex running_progress_mutex_;
    std::optional<PatchState> running_progress_;

    std::mutex game_processes_mutex_;
    GameProcessList game_processes_;

    mutable std::mutex cancellation_mutex_;
    std::optional<std::stop_source> cancellation_;

    std::atomic<std::uint64_t> selected_source_{0};
    std::atomic<bool> busy_{false};
};

// Drops the entries whose process has ended; the others keep their order. The caller holds the
// list's lock.
void prune_exited_games(GameProcessList& list);

// The number of started games still running, after pruning. Checks, updates and folder changes
// refuse while it is not zero.
std::size_t live_game_count(LauncherState& state);

}  // namespace zelvora
