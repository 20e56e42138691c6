#include "app/commands/command_answer.hpp"

#include "common/json/json_text.hpp"

namespace zelvora {

std::string option_to_json(const std::optional<std::string>& text) {
    if (!text) return "null";
    std::string json;
    json.reserve(128);  // a folder path or a version fits without growing
    append_json_string(json, *text);
    return json;
}

void answer_call(CommandReply& reply, CommandOutcome outcome) {
    if (outcome)
        reply.resolve(std::move(outcome).value());
    else
        reply.reject(std::move(outcome).error());
}

}  // namespace zelvora
