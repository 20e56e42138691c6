/*
 * Reads a launcher release description from JSON through a field table, then checks its size and
 * digest once the version has been parsed. parse_release runs the table-driven record reader and
 * then requires the input to end. check_release_fields folds every semantic check into one failure
 * text.
 */
#include "launcher/release/release.hpp"

#include "common/json/json_record.hpp"

namespace zelvora {
namespace {

// Each entry pairs a JSON field name with the reader call that fills the matching Release member.
constexpr JsonField<Release> kReleaseFields[] = {
    {"version", [](JsonReader& r, Release& release) { return r.read_string(release.version); }},
    {"size", [](JsonReader& r, Release& release) { return r.read_u64(release.size); }},
    {"sha256", [](JsonReader& r, Release& release) { return r.read_string(release.sha256); }},
    {"signature", [](JsonReader& r, Release& release) { return r.read_string(release.signature); }},
};

// A SHA-256 digest is 32 bytes, written as 64 hexadecimal characters.
constexpr std::size_t kDigestLength = 64;

}  // namespace

bool deserialize_release(JsonReader& reader, Release& out) {
    return json_read_record<Release>(reader, "struct Release", kReleaseFields, out);
}

Result<Release, JsonError> parse_release(std::string_view body) {
    JsonReader reader(body);
    Release release;
    // A value after the record fails at finish(); in either case the reader's own error is
    // reported.
    if (!deserialize_release(reader, release) || !reader.finish()) return fail(reader.error());
    return release;
}

bool has_non_hex_digit(std::string_view text) {
    for (char c : text) {
        // Upper-case 'A' to 'F' count as non-hex, so a digest that passes is always lower case.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return true;
    }
    return false;
}

Status<> check_release_fields(const Release& release, bool has_pre_release, bool has_build) {
    const bool valid = !has_pre_release && !has_build && release.size != 0 && release.size <= MAX_LAUNCHER_SIZE &&
                       release.sha256.size() == kDigestLength && !has_non_hex_digit(release.sha256);
    if (!valid) return fail(std::string(kReleaseDataText));
    return done;
}

}  // namespace zelvora
