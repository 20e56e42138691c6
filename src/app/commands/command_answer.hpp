#pragma once
// How a command's outcome becomes the answer to the page's call.

#include "common/result/result.hpp"
#include "shell/interfaces/shell_interfaces.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

// What a command body gives: the JSON text of its answer, or its one error text.
using CommandOutcome = Result<std::string>;

// The error value of a call: the text, unchanged (the page gets it as a string).
inline Failure<std::string> command_error(std::string_view text) { return {std::string(text)}; }

// "null" when there is no text, else the text as a JSON string.
std::string option_to_json(const std::optional<std::string>& text);

// Resolves the call with the outcome's JSON text or rejects it with its error text.
void answer_call(CommandReply& reply, CommandOutcome outcome);

}  // namespace zelvora
