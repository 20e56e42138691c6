#pragma once
// The update run: carries out what a check found. Under the folder's update lock it confirms
// that the published client has not changed, clears what killed runs left and withdraws the
// cache's word for every file it may change, migrates the client's settings, installs every
// needed file from the download sources, removes what must go, then compacts the journal and
// writes the verified-hash cache.

#include "common/result/result.hpp"
#include "common/result/sentinels.hpp"
#include "engine/catalogue/site_settings.hpp"
#include "engine/progress/progress_sink.hpp"
#include "engine/records/check_result.hpp"
#include "engine/update_run/update_environment.hpp"

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kNewVersionText = "Вийшла нова версія клієнта. Перевірте файли ще раз.";

// Runs on the caller's thread until it ends. `selected_source` is the shared index into the
// check's sources: read before every request, after every chunk and after every body, moved on
// by compare-and-swap when a download fails. A stop ends it at once, also in the middle of a
// request, and page_text of the failure is then "ZELVORA_CANCELLED"; a file in use that the run
// must replace or remove ends it as GameRunning; any other failure that ends it is Fatal with its
// text. Whatever way it ends, no temporary file and no lock remain; a process killed midway
// leaves them, and the next run of the folder removes them. Before its first change the
// verified-hash cache stops vouching for the files it may replace or remove, so however it ends,
// the quick check never trusts one of them on an old record.
Status<RunError> run_update(const CheckResult& check, std::atomic<std::uint64_t>& selected_source, std::stop_token stop,
                            ProgressSink& progress, const UpdateEnvironment& environment = {});

// Fetches the catalogue again (no whole-request limit, a client of its own) and compares its
// version with the check's byte for byte: Fatal "Вийшла нова версія клієнта. …" when it differs.
// A stop ends it as Stopped; a failed fetch is Fatal with the catalogue's text.
Status<RunError> check_version_unchanged(const CheckResult& check, const SiteSettings& site, std::stop_token stop = {});

}  // namespace zelvora
