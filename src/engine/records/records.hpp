#pragma once
// The catalogue's records. A record holds exactly its fields: unknown keys are dropped when read.

#include "common/json/json_reader.hpp"
#include "common/result/result.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

// One file: of the catalogue, of the managed-files journal, or of the verified-hash cache.
struct Entry {
    std::string path;  // relative to the game folder, "/" between components
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits (checked for catalogue entries)

    bool operator==(const Entry&) const = default;
};

// One download source.
struct Source {
    std::string name;
    std::string url;  // https folder URL ending in "/"

    bool operator==(const Source&) const = default;
};

// The catalogue "manifest.json".
struct Manifest {
    std::uint32_t schema = 0;
    std::string version;
    std::string launch;
    std::vector<Entry> files;
    std::vector<Source> sources;
    std::vector<std::string> latest_patch_files;

    bool operator==(const Manifest&) const = default;
};

inline constexpr std::size_t kKeepAllElements = std::numeric_limits<std::size_t>::max();

// What reading a catalogue may cost. The default reads everything.
struct ManifestReadLimits {
    // `files` and `latest_patch_files` store at most this many elements each; the rest are read
    // as strictly as the others and dropped, so the outcome is the same for a caller that refuses
    // longer lists anyway.
    std::size_t max_kept_list_elements = kKeepAllElements;
    // Tested before each element of the catalogue's lists: a stop ends the read with
    // "ZELVORA_CANCELLED" (no position).
    std::stop_token stop = {};
    // When set, a source is stored only if this accepts it, and at most `max_kept_sources` are;
    // the rest are read as strictly and dropped.
    std::function<bool(const Source&)> keep_source = {};
    std::size_t max_kept_sources = kKeepAllElements;
};

// Reads a whole catalogue: exactly one Manifest, then only whitespace. The error is the reader's
// text with its position. The bytes are read in place, not copied.
Result<Manifest, std::string> parse_manifest(std::string_view bytes, const ManifestReadLimits& limits = {});

// Reads one Entry from a text (a journal line): the Entry, then only whitespace.
Result<Entry, std::string> deserialize_entry(std::string_view text);

// Reads one JSON array of Entry at the reader's position (the verified-hash cache), storing at
// most `max_kept` records and reading the rest as strictly without keeping them. The caller
// decides what may follow (JsonReader::finish).
Result<std::vector<Entry>, JsonError> read_entry_list(JsonReader& reader, std::size_t max_kept = kKeepAllElements);

// Read one record value at the reader's position (false: the reader holds the error).
bool read_entry(JsonReader& reader, Entry& out);
bool read_manifest(JsonReader& reader, Manifest& out, const ManifestReadLimits& limits = {});

// {"path":…,"size":123,"sha256":…}: compact, keys in that order, strings escaped as JSON with
// UTF-8 kept as it is.
std::string serialize_entry(const Entry& entry);
void append_serialized_entry(std::string& out, const Entry& entry);

}  // namespace zelvora
