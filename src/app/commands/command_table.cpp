/*
 * Builds the table of page commands, pairing each name with an entry that reads its arguments
 * through CommandArguments and then calls the command body with the parts of CommandContext it
 * needs. A failed read returns command_error with the reader's text before any work starts. The
 * at-once entries call straight into the immediate commands. Check and update results are passed
 * through with_end_for_next_page. Launch and folder choice go through run_blocking. The launcher
 * entries build their site from the context's site settings and launcher system on each call.
 */
#include "app/commands/command_table.hpp"

#include "app/commands/blocking_work.hpp"
#include "app/commands/check_game.hpp"
#include "app/commands/choose_folder.hpp"
#include "app/commands/command_context.hpp"
#include "app/commands/immediate_commands.hpp"
#include "app/commands/launch_game.hpp"
#include "app/commands/launcher_commands.hpp"
#include "app/commands/operation_end_event.hpp"
#include "app/commands/update_game.hpp"

namespace zelvora {
namespace {

// ---- answered at once

CommandOutcome game_folder_entry(CommandContext& context, const CommandCall&, const CommandArguments&) {
    // context.state is dereferenced without a check, so every context that reaches these entries
    // must hold a state.
    return game_folder_command(*context.state);
}

CommandOutcome game_installed_entry(CommandContext& context, const CommandCall&, const CommandArguments&) {
    return game_installed_command(*context.state);
}

CommandOutcome stop_files_entry(CommandContext& context, const CommandCall&, const CommandArguments&) {
    return stop_files_command(*context.state);
}

CommandOutcome choose_source_entry(CommandContext& context, const CommandCall&, const CommandArguments& arguments) {
    // Read as u64, so a negative or fractional index is refused here; the range against the
    // sources list is checked later, in choose_source_command.
    auto index = arguments.read_u64("index");
    if (!index) return command_error(index.error());
    return choose_source_command(*context.state, *index);
}

CommandOutcome window_action_entry(CommandContext&, const CommandCall& call, const CommandArguments& arguments) {
    auto action = arguments.read_string("action");
    if (!action) return command_error(action.error());
    // call.window may be null. window_action_command checks that itself, after it has validated
    // the action name.
    return window_action_command(call.window, *action);
}

CommandOutcome open_site_entry(CommandContext& context, const CommandCall&, const CommandArguments& arguments) {
    auto section = arguments.read_string("section");
    if (!section) return command_error(section.error());
    // The origin comes from the context's site settings, so pointing `site` elsewhere also changes
    // which pages are opened.
    return open_site_command(*context.browser, context.site.origin, *section);
}

// ---- run as tasks

CommandOutcome check_game_entry(CommandContext& context, const CommandCall& call, const CommandArguments& arguments) {
    auto latest = arguments.read_bool("latest");
    if (!latest) return command_error(latest.error());
    // The check's outcome, success or error, is also handed to the reply as an event for the next
    // page, unless the error is the busy refusal.
    return with_end_for_next_page(*call.reply, check_game_command(context, *latest));
}

CommandOutcome update_game_entry(CommandContext& context, const CommandCall& call, const CommandArguments&) {
    return with_end_for_next_page(*call.reply, update_game_command(context));
}

CommandOutcome launch_game_entry(CommandContext& context, const CommandCall&, const CommandArguments&) {
    // The process starter and the folder picker are optional in the context. A missing one is
    // answered with an error text instead of being dereferenced.
    if (!context.processes) return command_error("the game cannot be started here");
    // launch_game_command takes the busy flag itself; this entry only makes sure a starter exists.
    return run_blocking("the launch", [&] { return launch_game_command(*context.state, *context.processes); });
}

CommandOutcome choose_folder_entry(CommandContext& context, const CommandCall&, const CommandArguments&) {
    if (!context.folder_picker) return command_error("the folder dialog is not available");
    return run_blocking("the folder choice",
                        [&] { return choose_folder_command(*context.state, *context.folder_picker); });
}

CommandOutcome launcher_stats_entry(CommandContext& context, const CommandCall&, const CommandArguments&) {
    // launcher_site copies the origin, the HTTP settings and the release trust on every call, so a
    // changed context.site reaches the next call.
    return launcher_stats_command(launcher_site(context.site, context.launcher));
}

CommandOutcome check_launcher_entry(CommandContext& context, const CommandCall&, const CommandArguments&) {
    return check_launcher_command(launcher_site(context.site, context.launcher));
}

CommandOutcome update_launcher_entry(CommandContext& context, const CommandCall&, const CommandArguments&) {
    // context.launcher is used twice here: its trust goes into the site, and the whole system
    // struct supplies the self-update's executable path, starter, exit request and faults.
    return update_launcher_command(*context.state, launcher_site(context.site, context.launcher), context.launcher);
}

}  // namespace

// dispatch_command takes the first entry whose name matches exactly, so each name appears once.
// Tests copy this table and replace an entry's `run`.
std::vector<Command> built_in_commands() {
    return {
        {"game_folder", CommandRuns::at_once, game_folder_entry},
        {"game_installed", CommandRuns::at_once, game_installed_entry},
        {"stop_files", CommandRuns::at_once, stop_files_entry},
        {"choose_source", CommandRuns::at_once, choose_source_entry},  // argument `index`: u64
        {"window_action", CommandRuns::at_once, window_action_entry},  // argument `action`: string
        {"open_site", CommandRuns::at_once, open_site_entry},          // argument `section`: string
        {"check_game", CommandRuns::as_task, check_game_entry},        // argument `latest`: boolean
        {"update_game", CommandRuns::as_task, update_game_entry},
        {"launch_game", CommandRuns::as_task, launch_game_entry},
        {"choose_folder", CommandRuns::as_task, choose_folder_entry},
        {"launcher_stats", CommandRuns::as_task, launcher_stats_entry},
        {"check_launcher", CommandRuns::as_task, check_launcher_entry},
        {"update_launcher", CommandRuns::as_task, update_launcher_entry},
    };
}

}  // namespace zelvora
