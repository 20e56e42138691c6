#pragma once
// The launcher's own page commands: server statistics, the check for a newer launcher, and the
// self-update. Their work lives in src/launcher; these bodies add what the commands share.

#include "app/commands/command_answer.hpp"
#include "app/state/launcher_state.hpp"
#include "launcher/release/launcher_site.hpp"
#include "launcher/self_update/process_start.hpp"
#include "platform/files/file_faults.hpp"

#include <filesystem>
#include <functional>

namespace zelvora {

struct SiteSettings;

// What the launcher commands need of the system; the program keeps the defaults apart from the
// exit request, which the window shell provides. Tests swap in fakes.
struct LauncherCommandSystem {
    ReleaseTrust trust = built_in_release_trust();
    std::function<Result<std::filesystem::path>()> executable_path;  // the running executable when empty
    ExecutableStarter* starter = nullptr;                            // the system's starter when null
    // Ends the program from the self-update's thread; when empty the process ends at once.
    std::function<void(int)> request_exit;
    const FileFaults* faults = nullptr;
};

// The site of the launcher's requests: the commands' site with the release trust.
LauncherSite launcher_site(const SiteSettings& site, const LauncherCommandSystem& system);

CommandOutcome launcher_stats_command(const LauncherSite& site);

// The newer release's version as a JSON string, or null.
CommandOutcome check_launcher_command(const LauncherSite& site);

// Takes the busy flag, refuses while a game runs, then replaces the running launcher; answers
// null once the new one runs and the exit has been requested.
CommandOutcome update_launcher_command(LauncherState& state, const LauncherSite& site,
                                       const LauncherCommandSystem& system);

}  // namespace zelvora
