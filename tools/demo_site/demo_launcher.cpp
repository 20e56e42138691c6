/*
 * Serves the launcher's own data: demo_stats_json builds a statistics JSON text from a request
 * counter, and load_demo_release reads the two release files from a folder.
 */
#include "demo_site/demo_launcher.hpp"

#include <fstream>
#include <iterator>

namespace zelvora::demo {
namespace {

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string demo_stats_json(std::uint64_t request) {
    // Players stay within 140 to 168: request 0 gives 140, and request 1 gives 140 + 7919 % 29 =
    // 142.
    const std::uint64_t players = 140 + (request * 7919) % 29;
    const std::uint64_t accounts = 5210 + request / 3;
    const std::uint64_t characters = 9437 + request / 2;
    const std::uint64_t week = 312 + request / 3;
    return "{\"players\":" + std::to_string(players) + ",\"accounts\":" + std::to_string(accounts) +
           ",\"characters\":" + std::to_string(characters) + ",\"week\":" + std::to_string(week) +
           ",\"unknown\":false}";
}

std::optional<DemoRelease> load_demo_release(const std::filesystem::path& folder) {
    auto description = read_file(folder / "zelvora-updater-release.json");
    auto executable = read_file(folder / "Launcher.exe");
    // A release needs both files; either one alone yields nothing.
    if (!description || !executable) return std::nullopt;
    return DemoRelease{std::move(*description), std::move(*executable)};
}

}  // namespace zelvora::demo
