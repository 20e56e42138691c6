#pragma once
// The cleaning phase of an update run, after its downloads: the product-prefixed settings copies
// in the root once their current files exist, the legacy files, and the files the launcher
// installed that left the catalogue, each of these only while it is still what was installed.

#include "common/result/result.hpp"
#include "common/result/sentinels.hpp"
#include "engine/progress/patch_state.hpp"
#include "engine/progress/progress_sink.hpp"
#include "engine/records/check_result.hpp"
#include "engine/update_run/update_environment.hpp"

#include <stop_token>

namespace zelvora {

// Runs only when the check found clean-up items or set the settings-migration flag; otherwise
// it changes nothing, sends nothing and fetches nothing. When it runs it confirms the catalogue
// version once more, turns `state` into the "cleaning" phase and sends it once, then counts
// every migration unit and clean-up item (removed, kept or skipped) in `state.done_files`.
// A stop ends it as Stopped; a removal refused because the file is in use as GameRunning; any
// other failure is Fatal with its text.
Status<RunError> run_cleaning_phase(const CheckResult& check, std::stop_token stop, PatchState& state,
                                    ProgressSink& progress, const UpdateEnvironment& environment);

}  // namespace zelvora
