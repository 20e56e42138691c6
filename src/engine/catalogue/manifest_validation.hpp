#pragma once
// Judges a catalogue that has been read: everything the checks and the update run rely on.

#include "common/result/result.hpp"
#include "engine/records/records.hpp"

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::size_t MAX_JSON_BYTES = 67'108'864;
inline constexpr std::size_t MAX_CATALOGUE_FILES = 100'000;
inline constexpr std::uint64_t MAX_CLIENT_BYTES = 85'899'345'920ULL;
inline constexpr std::size_t MAX_SOURCES = 8;
inline constexpr std::string_view kDefaultSourceName = "ZELVORA";

namespace catalogue_message {
inline constexpr std::string_view kNotPublished = "Повний клієнт ще не опубліковано. Спробуйте пізніше.";
inline constexpr std::string_view kTooLarge = "Каталог файлів завеликий.";
inline constexpr std::string_view kUnknownStructure = "Каталог файлів має невідому структуру.";
inline constexpr std::string_view kInvalidEntry = "Каталог файлів містить неприпустимий запис.";
inline constexpr std::string_view kSizeOverflow = "Невірний розмір клієнта.";
inline constexpr std::string_view kPathConflict = "Каталог містить конфлікт шляхів.";
inline constexpr std::string_view kSizeOrLaunch = "Невірний розмір або файл запуску клієнта.";
inline constexpr std::string_view kInvalidLatestPatch = "Каталог останнього патча містить неприпустимий запис.";
}  // namespace catalogue_message

// Longest source URL that is parsed at all; a longer one is dropped like any unusable source, so
// one source costs bounded work (the international-domain conversion grows faster than its input).
inline constexpr std::size_t kMaxSourceUrlBytes = 8192;

// True when a source named by the catalogue may be used: a name of 1 to 255 bytes and an
// https folder URL of at most kMaxSourceUrlBytes with a host, no credentials, no query and no
// fragment.
bool is_valid_source(const Source& source);

// What reading needs to keep of a catalogue for validate_manifest to give the same result as over
// the whole of it: one element of `files` and of `latest_patch_files` past the file limit (which
// a longer list fails all the same) and the first sources that normalisation would keep. `stop`
// is tested between list elements.
ManifestReadLimits catalogue_read_limits(std::string_view updater_base_url, std::stop_token stop);

// Checks the catalogue's values in a fixed order (the first failure's message wins), drops
// protected entries and normalises the sources with the built-in one first. `stop` is tested
// before the sources are judged and before each of them: a stop answers "ZELVORA_CANCELLED".
Result<Manifest> validate_manifest(Manifest manifest, std::string_view updater_base_url, std::stop_token stop = {});

}  // namespace zelvora
