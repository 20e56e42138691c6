#pragma once
// The blocking work of check_game: the engine's quick or full check of one folder.

#include "common/result/result.hpp"
#include "engine/check/folder_check.hpp"
#include "engine/progress/progress_sink.hpp"
#include "engine/records/check_result.hpp"
#include "engine/records/records.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace zelvora {

// `latest`: the quick check, which gives no result for a folder without the launch file;
// otherwise the full check, which always gives one. Fails with the check's text.
Result<std::optional<CheckResult>> check_game_files(ProgressSink& progress, bool latest, std::filesystem::path folder,
                                                    Manifest manifest, std::stop_token stop,
                                                    const CheckEnvironment& environment);

// What check_game runs as its check; tests wrap the real one.
using CheckFilesRunner = std::function<Result<std::optional<CheckResult>>(
    ProgressSink& progress, bool latest, std::filesystem::path folder, Manifest manifest, std::stop_token stop,
    const CheckEnvironment& environment)>;

}  // namespace zelvora
