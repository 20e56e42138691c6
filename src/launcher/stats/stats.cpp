/*
 * Reads and writes Stats. Reading hands the kStatsFields table to json_read_record, which matches
 * each key to its reader; writing builds the text by hand in a fixed key order, so the output
 * always carries all five keys and an empty count comes out as null.
 */
#include "launcher/stats/stats.hpp"

#include "common/json/json_record.hpp"

namespace zelvora {
namespace {

// Only players and characters are marked optional_key, so only those two may be left out of the
// object; both also accept null through deserialize_optional_count.
constexpr JsonField<Stats> kStatsFields[] = {
    {"players", [](JsonReader& r, Stats& s) { return deserialize_optional_count(r, s.players); },
     JsonPresence::optional_key},
    {"accounts", [](JsonReader& r, Stats& s) { return r.read_u64(s.accounts); }},
    {"characters", [](JsonReader& r, Stats& s) { return deserialize_optional_count(r, s.characters); },
     JsonPresence::optional_key},
    {"week", [](JsonReader& r, Stats& s) { return r.read_u64(s.week); }},
    {"unknown", [](JsonReader& r, Stats& s) { return r.read_bool(s.unknown); }},
};

void append_count(std::string& out, const std::optional<std::uint64_t>& count) {
    out += count ? std::to_string(*count) : "null";
}

}  // namespace

bool deserialize_optional_count(JsonReader& reader, std::optional<std::uint64_t>& out) {
    return reader.read_optional_u64(out);
}

bool deserialize_stats(JsonReader& reader, Stats& out) {
    return json_read_record<Stats>(reader, "struct Stats", kStatsFields, out);
}

Result<Stats, JsonError> parse_stats(std::string_view body) {
    JsonReader reader(body);
    Stats stats;
    // finish() runs only after a record was read, so anything but whitespace after it also fails;
    // either failure returns the reader's recorded error.
    if (!deserialize_stats(reader, stats) || !reader.finish()) return fail(reader.error());
    return stats;
}

std::string serialize_stats(const Stats& stats) {
    std::string out;
    out.reserve(128);
    out += "{\"players\":";
    append_count(out, stats.players);
    out += ",\"accounts\":" + std::to_string(stats.accounts);
    out += ",\"characters\":";
    append_count(out, stats.characters);
    out += ",\"week\":" + std::to_string(stats.week);
    // The last key also closes the object.
    out += stats.unknown ? ",\"unknown\":true}" : ",\"unknown\":false}";
    return out;
}

}  // namespace zelvora
