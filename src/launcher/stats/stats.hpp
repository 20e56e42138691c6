#pragma once
// The server statistics that the page shows: read from the site's JSON and written back to the
// page unchanged in meaning, always with the same five keys.

#include "common/json/json_reader.hpp"
#include "common/result/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

struct Stats {
    std::optional<std::uint64_t> players;
    std::uint64_t accounts = 0;
    std::optional<std::uint64_t> characters;
    std::uint64_t week = 0;
    bool unknown = false;
};

// JSON null (after any white space) or an unsigned 64-bit integer.
bool deserialize_optional_count(JsonReader& reader, std::optional<std::uint64_t>& out);

// Reads one Stats, as an object (players and characters may be absent or null) or as an
// array of exactly five values.
bool deserialize_stats(JsonReader& reader, Stats& out);

// The whole body must be one Stats followed by nothing but whitespace.
Result<Stats, JsonError> parse_stats(std::string_view body);

// {"players":…,"accounts":…,"characters":…,"week":…,"unknown":…} without white space; an
// absent count is null.
std::string serialize_stats(const Stats& stats);

}  // namespace zelvora
