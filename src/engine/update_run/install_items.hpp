#pragma once
// The download loop of an update run: every needed item in order, each from the selected source,
// falling back to the next source when a download fails and starting the file again when the
// user switches the source.
//
// Small files are flushed in groups. Flushing a file to stable storage costs a journal commit
// and a device cache flush, far more than fetching a few kilobytes, so a small file is fetched
// and verified as usual and then waits, in its temporary file, for its group: writeback is
// started for every file of the group before the first is waited on, then each file in order is
// checked once more, moved into place, journaled and counted. Every file is still flushed
// before it replaces its target. A group is installed when it is full or old, before a larger
// file or a language variant (whose check reads settings files that the group may hold) is
// fetched, after the last item, and before the run ends with an error, so a run that fails
// leaves what the one-by-one order leaves. A stop ends the run at once instead: the files still
// waiting are dropped with their temporary files and fetched again by the next run.

#include "common/result/result.hpp"
#include "common/result/sentinels.hpp"
#include "engine/update_run/download.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvora {

// A source index that the check's sources do not have: refused by choose_source, and the end of
// an update run whose selected index points past them.
inline constexpr std::string_view kSourceUnavailableText = "Джерело недоступне.";

// Files up to this size wait for their group (language variants never do); larger ones are
// installed on their own.
inline constexpr std::uint64_t kGroupFileMaxBytes = 262'144;
// A group is installed once it holds this many files or bytes, or its first file is this old.
inline constexpr std::size_t kGroupMaxFiles = 64;
inline constexpr std::uint64_t kGroupMaxBytes = 8'388'608;
inline constexpr std::chrono::milliseconds kGroupMaxAge{1'000};

// Installs (or finds present) every needed item, in the check's order, except that the settings
// files naming the client's language come before any language variant. A failure of the
// download itself moves on to the next source, at most once per source and item; a switch by the
// user costs no attempt; every other failure ends the run (a stop, a file in use, or Fatal with
// its text).
// Installed files other than settings files are journaled; the run's record counts each item
// when it is done.
Status<RunError> install_needed_items(UpdateRun& run);

}  // namespace zelvora
