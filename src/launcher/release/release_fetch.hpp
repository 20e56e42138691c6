#pragma once
// Fetches the site's release description, refuses anything malformed or badly signed, and
// reports a release only when it is newer than the running program.

#include "common/result/result.hpp"
#include "launcher/release/launcher_site.hpp"
#include "launcher/release/release.hpp"

#include <optional>

namespace zelvora {

// A newer release, nothing (no description, or one not newer than the own version), or the
// error text. Every call builds its own client and keeps nothing afterwards.
Result<std::optional<Release>> fetch_release(const LauncherSite& site);

// The same judgement over a body already received: parse, field checks, signature, version.
Result<std::optional<Release>> judge_release_description(std::string_view body, const ReleaseTrust& trust);

}  // namespace zelvora
