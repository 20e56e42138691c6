#pragma once
// The launcher's self-update: fetch and verify the signed release, download the new executable
// beside the running one while checking its size and digest, swap the two, start the new one
// and ask the program to end. Any failure after the swap began puts the old executable back.

#include "common/result/result.hpp"
#include "launcher/release/launcher_site.hpp"
#include "launcher/self_update/process_start.hpp"
#include "platform/files/file_faults.hpp"

#include <filesystem>
#include <functional>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view LAUNCHER_DOWNLOAD_PATH = "/downloads/Launcher.exe";

inline constexpr std::string_view kNoNewerLauncherText = "Новішої версії лаунчера немає.";
inline constexpr std::string_view kLauncherUpdatingText = "Цей лаунчер вже оновлюється.";
inline constexpr std::string_view kLauncherSizeText = "Розмір нового EXE відрізняється від підписаного.";
inline constexpr std::string_view kLauncherDigestText = "Не збігається SHA-256 нового лаунчера.";

struct SelfUpdateEnvironment {
    LauncherSite site;
    // The running executable's path as the system reports it.
    std::function<Result<std::filesystem::path>()> executable_path;
    ExecutableStarter* starter = nullptr;
    // Ends the program with the code; called from the update's thread.
    std::function<void(int)> request_exit;
    const FileFaults* faults = nullptr;  // tests only
};

// Everything after the busy flag and the game test: from the release fetch to the exit request.
// On success the new executable runs and the exit has been requested.
Status<> replace_running_launcher(const SelfUpdateEnvironment& environment);

}  // namespace zelvora
