/*
 * Backs the launcher's own commands. launcher_site joins the site's origin and HTTP settings with
 * the release trust, and the stats and release-check commands pass that site on.
 * update_launcher_command takes the busy flag and refuses while a game runs. It then fills a
 * SelfUpdateEnvironment, using each system seam that is set and a default otherwise, and hands it
 * to replace_running_launcher.
 */
#include "app/commands/launcher_commands.hpp"

#include "app/state/operation_guard.hpp"
#include "common/result/sentinels.hpp"
#include "engine/catalogue/site_settings.hpp"
#include "launcher/release/release_fetch.hpp"
#include "launcher/self_update/executable_path.hpp"
#include "launcher/self_update/self_update.hpp"
#include "launcher/self_update/system_executable_starter.hpp"
#include "launcher/stats/launcher_stats.hpp"

#include <cstdio>
#include <cstdlib>

namespace zelvora {

LauncherSite launcher_site(const SiteSettings& site, const LauncherCommandSystem& system) {
    return LauncherSite{site.origin, site.http, system.trust};
}

CommandOutcome launcher_stats_command(const LauncherSite& site) { return launcher_stats(site); }

CommandOutcome check_launcher_command(const LauncherSite& site) {
    auto release = fetch_release(site);
    if (!release) return command_error(release.error());
    // fetch_release gives a Result holding an optional release. An empty optional means there is
    // no newer launcher and is answered with JSON null.
    if (!*release) return option_to_json(std::nullopt);
    return option_to_json((*release)->version);
}

CommandOutcome update_launcher_command(LauncherState& state, const LauncherSite& site,
                                       const LauncherCommandSystem& system) {
    // No cancellation token: stop_files does not stop a self-update.
    auto busy = take_busy_flag(state);
    if (!busy) return command_error(busy.error());
    // The busy flag is already held at this point, so no game can be started from the page while
    // the live count is being checked.
    if (live_game_count(state) != 0) return command_error(page_text(RunError::game_running()));

    // Its address goes into the environment, so it must live while replace_running_launcher runs;
    // as a local it does.
    SystemExecutableStarter system_starter;
    SelfUpdateEnvironment environment;
    environment.site = site;
    environment.executable_path = system.executable_path ? system.executable_path : running_executable_path;
    environment.starter = system.starter ? system.starter : &system_starter;
    // The default exit flushes every C stream, then calls std::_Exit, which runs neither
    // destructors nor atexit handlers.
    environment.request_exit = system.request_exit ? system.request_exit : [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
    environment.faults = system.faults;
    if (auto replaced = replace_running_launcher(environment); !replaced) return command_error(replaced.error());
    return std::string("null");
}

}  // namespace zelvora
