#pragma once
// Reads a command's arguments from the page's JSON object before its body runs. A missing key or
// a value of the wrong JSON type fails with a text that names the key, the command and the reason,
// in the words of our JSON reader ("invalid type: floating point `1.5`, expected u64").

#include "common/result/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora {

class CommandArguments {
public:
    // Both must outlive this object. Arguments that are not an object count as no keys at all.
    CommandArguments(std::string_view command, const nlohmann::json& arguments)
        : command_(command), arguments_(arguments) {}

    Result<bool> read_bool(std::string_view key) const;
    // A whole number from 0 to 2^64-1; a negative or fractional number is refused.
    Result<std::uint64_t> read_u64(std::string_view key) const;
    Result<std::string> read_string(std::string_view key) const;

private:
    const nlohmann::json* find(std::string_view key) const;
    std::string missing(std::string_view key) const;
    std::string invalid(std::string_view key, std::string_view reason) const;

    std::string_view command_;
    const nlohmann::json& arguments_;
};

}  // namespace zelvora
