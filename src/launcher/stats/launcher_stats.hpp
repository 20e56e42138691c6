#pragma once
// The launcher_stats command: the site's server statistics as the page's JSON object.

#include "common/result/result.hpp"
#include "launcher/release/launcher_site.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view STATS_PATH = "/api/corvel/launcher-stats";
// Five counts and a flag fit in a few hundred bytes; a larger answer is refused before it can
// cost memory.
inline constexpr std::uint64_t kMaxStatsBodySize = 64 * 1024;

inline constexpr std::string_view kStatsDecodeText = "error decoding response body";
inline constexpr std::string_view kStatsSizeText = "Невірний розмір статистики сервера.";

// The JSON text of the Stats object, or the error text. A new client for every call.
Result<std::string> launcher_stats(const LauncherSite& site);

}  // namespace zelvora
