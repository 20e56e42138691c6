#pragma once
// check_game: compares the game folder with the site's catalogue, quickly (`latest`) or fully,
// as a long operation that stop_files can stop. Its result is cached in the shared state for
// update_game, choose_source and launch_game.

#include "app/commands/command_answer.hpp"

namespace zelvora {

struct CommandContext;

// The PatchState of the check, or null for a quick check of a folder without the launch file.
// Fails with the busy text, "ZELVORA_CLOSE_GAME" (a full check while a started game runs),
// "ZELVORA_CANCELLED", or the catalogue's or the check's text; every failure after the busy
// test leaves no result cached.
CommandOutcome check_game_command(CommandContext& context, bool latest);

}  // namespace zelvora
