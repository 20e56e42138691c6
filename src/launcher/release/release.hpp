#pragma once
// The launcher release description: the newest launcher executable's version, exact size,
// SHA-256 and an Ed25519 signature over those three values.

#include "common/json/json_reader.hpp"
#include "common/result/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora {

struct Release {
    std::string version;     // MAJOR.MINOR.PATCH, neither pre-release nor build part
    std::uint64_t size = 0;  // 1 to MAX_LAUNCHER_SIZE
    std::string sha256;      // 64 lower-case hexadecimal digits
    std::string signature;   // 64 bytes in URL-safe base64 without padding (86 characters)
};

inline constexpr std::string_view RELEASE_DESCRIPTION_PATH = "/downloads/zelvora-updater-release.json";
inline constexpr std::uint64_t MAX_RELEASE_DESCRIPTION_SIZE = 4096;
inline constexpr std::uint64_t MAX_LAUNCHER_SIZE = 64ull * 1024 * 1024;

inline constexpr std::string_view kReleaseSizeText = "Невірний розмір опису лаунчера.";
inline constexpr std::string_view kReleaseDataText = "Невірні дані оновлення лаунчера.";

// Reads one Release, as an object by field name or as an array in field order.
bool deserialize_release(JsonReader& reader, Release& out);

// The whole body must be one Release followed by nothing but whitespace.
Result<Release, JsonError> parse_release(std::string_view body);

// True when any byte lies outside '0'-'9' and 'a'-'f'; false for an empty text.
bool has_non_hex_digit(std::string_view text);

// The checks that follow the version's parse: no pre-release or build part, a size from 1 to
// MAX_LAUNCHER_SIZE, a digest of 64 lower-case hexadecimal digits. Fails with kReleaseDataText.
Status<> check_release_fields(const Release& release, bool has_pre_release, bool has_build);

}  // namespace zelvora
