#pragma once
// The check of the game folder against a validated catalogue: the full check verifies every
// catalogue file by size and SHA-256; the quick check trusts what the verified-hash cache vouches
// for. Both find what the update must install and remove, and report progress while they run.

#include "common/result/result.hpp"
#include "engine/game_folder/game_file_opener.hpp"
#include "engine/journal/verified_cache.hpp"
#include "engine/progress/progress_sink.hpp"
#include "engine/records/check_result.hpp"
#include "platform/files/file_faults.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace zelvora {

inline constexpr std::chrono::milliseconds CHECK_PROGRESS_INTERVAL{150};

// What a check needs of the world besides the folder: a clock for the progress cadence and,
// in tests, injected file faults and the way catalogue files are opened (the walk that kernels
// without openat2 take, forced).
struct CheckEnvironment {
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    const FileFaults* faults = nullptr;
    PathOpening opening = PathOpening::OneCall;
};

Result<CheckResult> full_check(std::filesystem::path folder, Manifest manifest, std::stop_token stop,
                               ProgressSink& progress, const CheckEnvironment& environment = {});

Result<CheckResult> quick_check(std::filesystem::path folder, Manifest manifest, std::stop_token stop,
                                ProgressSink& progress, const CheckEnvironment& environment = {});

// The quick check, or no result when the launch file is missing (no lock is taken then).
Result<std::optional<CheckResult>> quick_check_entry(std::filesystem::path folder, Manifest manifest,
                                                     std::stop_token stop, ProgressSink& progress,
                                                     const CheckEnvironment& environment = {});

}  // namespace zelvora
