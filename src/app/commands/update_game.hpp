#pragma once
// update_game: installs what the cached check found, as a long operation that stop_files can
// stop. The run works on a copy of the cached result; the cached one stays readable for
// choose_source until the run ends, is replaced by the finished result on success and emptied
// on a failure or a stop, so the next update needs a new check.

#include "app/commands/command_answer.hpp"

#include <string_view>

namespace zelvora {

struct CommandContext;

inline constexpr std::string_view kCheckFirstText = "Спочатку перевірте файли.";

// The PatchState of the updated result (phase "ready"). Fails with the busy text,
// "ZELVORA_CLOSE_GAME" while a started game runs (the cached result kept), kCheckFirstText,
// "ZELVORA_CANCELLED" or the run's text.
CommandOutcome update_game_command(CommandContext& context);

}  // namespace zelvora
