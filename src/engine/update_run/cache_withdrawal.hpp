#pragma once
// The verified-hash cache vouches for files as they were when a check or a run last found the
// folder complete. A run replaces and removes files, and a run that is stopped or killed never
// gets to write the cache again, so before it changes anything the cache must stop vouching for
// every file the run may change. Otherwise the next quick check would trust a replaced file on
// the old record (for example once the site goes back to the older client).

#include "common/result/result.hpp"
#include "common/result/sentinels.hpp"
#include "engine/journal/journal.hpp"
#include "engine/records/check_result.hpp"
#include "platform/files/file_faults.hpp"

namespace zelvora {

// The lower-cased paths (full Unicode rules, as the quick check keys the cache) that the run
// may replace or remove: every needed item's target, every clean-up item, and the root copies of
// the settings when the run migrates them.
LowerPathSet paths_the_run_may_change(const CheckResult& check);

// Rewrites the cache without the records of those paths (through a flushed temporary file, so a
// kill leaves the old cache or the new one), or removes it when nothing would be left or it
// cannot be read or rewritten. A cache that vouches for none of them, or none at all, stays as
// it is. The error, which ends the run before it changes a file, is that of a removal that
// failed (GameRunning when the file is in use).
Status<RunError> withdraw_cache_records(const CheckResult& check, const FileFaults* faults = nullptr);

}  // namespace zelvora
