/*
 * Reads typed values out of a command's JSON arguments and turns each failure into a text that
 * names the key, the command and the reason. find looks a key up only when the arguments are a
 * JSON object, so any other JSON value reads as having no keys at all. Each read_ method then
 * fails with missing(key) when the key is absent, or with invalid(key, reason) when the value has
 * the wrong type or range. The reason is built from describe_found and the shared invalid-type and
 * invalid-value texts.
 */
#include "app/commands/command_arguments.hpp"

#include "common/json/json_text.hpp"

namespace zelvora {
namespace {

// The reader's description of a found value.
std::string describe_found(const nlohmann::json& value) {
    using Kind = JsonNumber::Kind;
    // Maps each JSON type to the reader's wording of the value that was found; numbers are first
    // packed into a JsonNumber of the matching kind.
    switch (value.type()) {
        case nlohmann::json::value_t::null: return std::string(kFoundNull);
        case nlohmann::json::value_t::boolean: return describe_found_bool(value.get<bool>());
        case nlohmann::json::value_t::number_unsigned:
            return describe_found_number({Kind::unsigned_integer, value.get<std::uint64_t>(), 0, 0.0});
        // A whole number may be held as signed even when it is not negative. Such a number is
        // described as unsigned, so 5 reads the same whichever way it was stored.
        case nlohmann::json::value_t::number_integer: {
            const auto number = value.get<std::int64_t>();
            if (number >= 0) {
                return describe_found_number({Kind::unsigned_integer, static_cast<std::uint64_t>(number), 0, 0.0});
            }
            return describe_found_number({Kind::negative_integer, 0, number, 0.0});
        }
        case nlohmann::json::value_t::number_float:
            return describe_found_number({Kind::floating_point, 0, 0, value.get<double>()});
        case nlohmann::json::value_t::string: return describe_found_string(value.get_ref<const std::string&>());
        case nlohmann::json::value_t::array: return std::string(kFoundSequence);
        // Every remaining type, objects included, is described as a map.
        default: return std::string(kFoundMap);
    }
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return invalid_type_text(describe_found(value), expected);
}

}  // namespace

// The pointer refers into arguments_ and stays valid only as long as that JSON does. nullptr is
// returned both for an absent key and for arguments that are not an object.
const nlohmann::json* CommandArguments::find(std::string_view key) const {
    if (!arguments_.is_object()) return nullptr;
    const auto it = arguments_.find(std::string(key));
    return it == arguments_.end() ? nullptr : &*it;
}

std::string CommandArguments::missing(std::string_view key) const {
    // For key "index" of command "choose_source" this gives "argument `index` of command
    // `choose_source` is missing".
    return "argument `" + std::string(key) + "` of command `" + std::string(command_) + "` is missing";
}

std::string CommandArguments::invalid(std::string_view key, std::string_view reason) const {
    return "argument `" + std::string(key) + "` of command `" + std::string(command_) +
           "` is invalid: " + std::string(reason);
}

Result<bool> CommandArguments::read_bool(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (!value) return fail(missing(key));
    if (!value->is_boolean()) return fail(invalid(key, invalid_type(*value, "a boolean")));
    return value->get<bool>();
}

Result<std::uint64_t> CommandArguments::read_u64(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (!value) return fail(missing(key));
    // Unsigned storage covers the full range up to 2^64-1.
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        const auto number = value->get<std::int64_t>();
        // A signed value such as 7 is accepted after the cast, since a non-negative int64 always
        // fits in uint64.
        if (number >= 0) return static_cast<std::uint64_t>(number);
        // A negative whole number has the right JSON type but is out of range, so it is reported
        // as an invalid value, not an invalid type.
        return fail(invalid(key, invalid_value_text(describe_found(*value), "u64")));
    }
    // Floats, strings, booleans, null, arrays and maps land here. 1.5, for example, gives "invalid
    // type: floating point `1.5`, expected u64".
    return fail(invalid(key, invalid_type(*value, "u64")));
}

Result<std::string> CommandArguments::read_string(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (!value) return fail(missing(key));
    if (!value->is_string()) return fail(invalid(key, invalid_type(*value, "a string")));
    return value->get<std::string>();
}

}  // namespace zelvora
