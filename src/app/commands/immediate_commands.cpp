/*
 * Bodies of the six at-once commands. Each reads or changes the shared LauncherState under its
 * short locks and returns either JSON text or command_error. A command with no value to give
 * answers with the JSON text "null"; a boolean answer is the text "true" or "false".
 */
#include "app/commands/immediate_commands.hpp"

#include "app/commands/site_pages.hpp"
#include "common/json/json_text.hpp"
#include "common/text/utf8.hpp"
#include "engine/game_folder/game_path.hpp"
#include "engine/paths/known_paths.hpp"
#include "engine/update_run/install_items.hpp"
#include "platform/files/file_metadata.hpp"

namespace zelvora {
namespace {

std::string json_bool(bool value) { return value ? "true" : "false"; }

}  // namespace

CommandOutcome game_folder_command(const LauncherState& state) {
    // Non-UTF-8 bytes of the native path are replaced first, and append_json_string then quotes
    // and escapes the text.
    const std::string text = utf8_lossy(state.game_folder().native());
    std::string json;
    append_json_string(json, text);
    return json;
}

CommandOutcome game_installed_command(const LauncherState& state) {
    // One folder for the whole lookup: the lock is held through resolution and the test.
    const bool installed = state.with_game_folder([](const std::filesystem::path& folder) {
        // Both the resolution and the metadata test run inside with_game_folder, so a folder
        // change cannot come between them.
        auto resolved = resolve_in_game_folder(folder, kLaunchFilePath);
        if (!resolved) return false;
        auto found = metadata(resolved->location());
        return found && found->is_regular();
    });
    return json_bool(installed);
}

CommandOutcome stop_files_command(LauncherState& state) { return json_bool(state.cancel_operation()); }

CommandOutcome choose_source_command(LauncherState& state, std::uint64_t index) {
    // Stored under the result's lock, so the index is checked against the list it selects from.
    const bool chosen = state.with_check_result([&](const std::optional<CheckResult>& result) {
        // With no cached result, or an index past the end, nothing is stored. With three sources,
        // for example, index 3 is refused and index 2 is stored.
        if (!result || index >= result->manifest.sources.size()) return false;
        // The store happens under the check result's lock, so the list it was checked against
        // cannot change before the selection lands.
        state.selected_source().store(index);
        return true;
    });
    if (!chosen) return command_error(kSourceUnavailableText);
    return std::string("null");
}

CommandOutcome window_action_command(AppWindow* window, std::string_view action) {
    // The action is validated before the window. An unknown action is reported even when no window
    // came with the call.
    const bool close = action == "close";
    if (!close && action != "minimize") return command_error(kUnknownWindowActionText);
    if (!window) return command_error(kNoCallingWindowText);
    // The window's own failure text is passed through unchanged.
    Status<> acted = close ? window->close() : window->minimize();
    if (!acted) return command_error(acted.error());
    return std::string("null");
}

CommandOutcome open_site_command(BrowserOpener& browser, std::string_view origin, std::string_view section) {
    // No URL is produced for a section that site_page_url does not know, and the answer is the
    // page-not-found text.
    const std::optional<std::string> url = site_page_url(origin, section);
    if (!url) return command_error(kPageNotFoundText);
    Status<> opened = browser.open(*url);
    if (!opened) return command_error(opened.error());
    return std::string("null");
}

}  // namespace zelvora
