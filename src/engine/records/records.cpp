/*
 * Reads the catalogue's records from JSON through tables of key names with reader lambdas handed
 * to json_read_record, and writes an Entry back as compact JSON. A Manifest is read through
 * ManifestInReading, so the readers of its lists can see the limits. Every list goes through
 * read_catalogue_list, which tests the stop token before each element and lets json_read_list_kept
 * drop elements past the kept maximum or refused by a keep predicate. parse_manifest and
 * deserialize_entry also require reader.finish() after their one record, while read_entry_list
 * leaves that to its caller.
 */
#include "engine/records/records.hpp"

#include "common/json/json_record.hpp"
#include "common/result/sentinels.hpp"

#include <algorithm>
#include <utility>

namespace zelvora {
namespace {

// Wraps the member read_string as a free function, so latest_patch_files fits the function-pointer
// element reader that read_catalogue_list takes.
bool read_text(JsonReader& reader, std::string& out) { return reader.read_string(out); }

constexpr JsonField<Entry> kEntryFields[] = {
    {"path", [](JsonReader& r, Entry& e) { return r.read_string(e.path); }},
    {"size", [](JsonReader& r, Entry& e) { return r.read_u64(e.size); }},
    {"sha256", [](JsonReader& r, Entry& e) { return r.read_string(e.sha256); }},
};

constexpr JsonField<Source> kSourceFields[] = {
    {"name", [](JsonReader& r, Source& s) { return r.read_string(s.name); }},
    {"url", [](JsonReader& r, Source& s) { return r.read_string(s.url); }},
};

bool read_source(JsonReader& reader, Source& out) {
    return json_read_record<Source>(reader, "struct Source", kSourceFields, out);
}

// A Manifest being read, with what its reading may cost.
struct ManifestInReading {
    // Both members are references, valid only during the read_manifest call that builds this
    // object on its stack.
    Manifest& manifest;
    const ManifestReadLimits& limits;
};

// One of the catalogue's lists: a stop is tested before each element, and elements that are not
// to be kept are read and dropped.
template <class T, class Keep>
bool read_catalogue_list(JsonReader& reader, std::vector<T>& out, bool (*read_element)(JsonReader&, T&),
                         const ManifestReadLimits& limits, Keep keep, std::size_t max_kept) {
    // On a stop the element is not read at all. The cancelled error, recorded without a position,
    // fails the list and with it the whole record.
    auto read_unless_stopped = [&](JsonReader& r, T& element) {
        if (limits.stop.stop_requested()) return r.fail_without_position(cancelled_error());
        return read_element(r, element);
    };
    return json_read_list_kept(reader, out, read_unless_stopped, keep, max_kept);
}

// Keeps every element it reads, so only max_kept bounds how many are stored.
template <class T>
bool read_catalogue_list(JsonReader& reader, std::vector<T>& out, bool (*read_element)(JsonReader&, T&),
                         const ManifestReadLimits& limits, std::size_t max_kept) {
    return read_catalogue_list(
        reader, out, read_element, limits, [](const T&) { return true; }, max_kept);
}

// The smallest element of `files` with the comma after it: ["",0,""],
constexpr std::size_t kSmallestEntryBytes = 10;

// When the count of kept entries is bounded and the document is in memory, the list is given
// room for as many entries as both allow at once, which spares the copies of a growing list;
// pages of that room that are never written are never made resident.
bool read_files(JsonReader& reader, std::vector<Entry>& out, const ManifestReadLimits& limits) {
    // For example, with a maximum of 1000 kept entries and 5000 bytes left, the list reserves
    // min(1000, 5000 / 10) = 500, since no more than 500 entries of at least 10 bytes can fit.
    // Without a bound, or with a reader not over memory, nothing is reserved.
    if (limits.max_kept_list_elements != kKeepAllElements) {
        if (const auto left = reader.bytes_left_in_memory()) {
            out.reserve(std::min(limits.max_kept_list_elements, *left / kSmallestEntryBytes));
        }
    }
    return read_catalogue_list(reader, out, read_entry, limits, limits.max_kept_list_elements);
}

bool read_sources(JsonReader& reader, std::vector<Source>& out, const ManifestReadLimits& limits) {
    // Without a keep_source every source is stored, and max_kept_sources is then not applied.
    if (!limits.keep_source) return read_catalogue_list(reader, out, read_source, limits, kKeepAllElements);
    return read_catalogue_list(reader, out, read_source, limits, limits.keep_source, limits.max_kept_sources);
}

constexpr JsonField<ManifestInReading> kManifestFields[] = {
    {"schema", [](JsonReader& r, ManifestInReading& m) { return r.read_u32(m.manifest.schema); }},
    {"version", [](JsonReader& r, ManifestInReading& m) { return r.read_string(m.manifest.version); }},
    {"launch", [](JsonReader& r, ManifestInReading& m) { return r.read_string(m.manifest.launch); }},
    {"files", [](JsonReader& r, ManifestInReading& m) { return read_files(r, m.manifest.files, m.limits); }},
    {"sources", [](JsonReader& r, ManifestInReading& m) { return read_sources(r, m.manifest.sources, m.limits); }},
    {"latest_patch_files",
     [](JsonReader& r, ManifestInReading& m) {
         // Bounded by the same maximum as files, but given no room in advance.
         return read_catalogue_list(r, m.manifest.latest_patch_files, read_text, m.limits,
                                    m.limits.max_kept_list_elements);
     },
     JsonPresence::optional},
};

}  // namespace

bool read_entry(JsonReader& reader, Entry& out) {
    return json_read_record<Entry>(reader, "struct Entry", kEntryFields, out);
}

bool read_manifest(JsonReader& reader, Manifest& out, const ManifestReadLimits& limits) {
    ManifestInReading in_reading{out, limits};
    return json_read_record<ManifestInReading>(reader, "struct Manifest", kManifestFields, in_reading);
}

Result<Manifest, std::string> parse_manifest(std::string_view bytes, const ManifestReadLimits& limits) {
    JsonReader reader(bytes);
    Manifest manifest;
    // A trailing value after the manifest fails here as well, and the error text then comes from
    // finish.
    if (!read_manifest(reader, manifest, limits) || !reader.finish()) {
        return fail(reader.error().text());
    }
    return manifest;
}

Result<Entry, std::string> deserialize_entry(std::string_view text) {
    JsonReader reader(text);
    Entry entry;
    // Any text after the Entry other than whitespace makes finish fail, so a journal line with two
    // records is rejected.
    if (!read_entry(reader, entry) || !reader.finish()) return fail(reader.error().text());
    return entry;
}

Result<std::vector<Entry>, JsonError> read_entry_list(JsonReader& reader, std::size_t max_kept) {
    std::vector<Entry> entries;
    // Returns the reader's error object itself, not its text, and does not call finish.
    if (!json_read_list(reader, entries, read_entry, max_kept)) return fail(reader.error());
    return entries;
}

void append_serialized_entry(std::string& out, const Entry& entry) {
    out += "{\"path\":";
    append_json_string(out, entry.path);
    out += ",\"size\":";
    out += std::to_string(entry.size);
    out += ",\"sha256\":";
    append_json_string(out, entry.sha256);
    out.push_back('}');
}

std::string serialize_entry(const Entry& entry) {
    std::string out;
    // An estimate of the fixed key text plus the two strings. Escaping or a long size number can
    // exceed it, and the string then grows.
    out.reserve(entry.path.size() + entry.sha256.size() + 48);
    append_serialized_entry(out, entry);
    return out;
}

}  // namespace zelvora
