#pragma once
// What the demo site serves for the launcher itself: server statistics that move a little with
// every request, and a signed release of a newer launcher build when scripts/run made one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zelvora::demo {

// The statistics of the n-th request (from 0): a few players come and go, the totals grow.
std::string demo_stats_json(std::uint64_t request);

struct DemoRelease {
    std::string description;  // zelvora-updater-release.json, as signed by scripts/sign-release
    std::string executable;   // Launcher.exe
};

// Both files of a release folder, or nothing when either is missing.
std::optional<DemoRelease> load_demo_release(const std::filesystem::path& folder);

}  // namespace zelvora::demo
