#include "engine/records/records.hpp"

#include "common/json/json_record.hpp"

#include <utility>

namespace zelvora {
namespace {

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

constexpr JsonField<Manifest> kManifestFields[] = {
    {"schema", [](JsonReader& r, Manifest& m) { return r.read_u32(m.schema); }},
    {"version", [](JsonReader& r, Manifest& m) { return r.read_string(m.version); }},
    {"launch", [](JsonReader& r, Manifest& m) { return r.read_string(m.launch); }},
    {"files", [](JsonReader& r, Manifest& m) { return json_read_list(r, m.files, read_entry); }},
    {"sources", [](JsonReader& r, Manifest& m) { return json_read_list(r, m.sources, read_source); }},
    {"latest_patch_files",
     [](JsonReader& r, Manifest& m) { return json_read_list(r, m.latest_patch_files, read_text); },
     JsonPresence::optional},
};

}  // namespace

bool read_entry(JsonReader& reader, Entry& out) {
    return json_read_record<Entry>(reader, "struct Entry", kEntryFields, out);
}

bool read_manifest(JsonReader& reader, Manifest& out) {
    return json_read_record<Manifest>(reader, "struct Manifest", kManifestFields, out);
}

Result<Manifest, std::string> parse_manifest(std::string_view bytes) {
    JsonReader reader(bytes);
    Manifest manifest;
    if (!read_manifest(reader, manifest) || !reader.finish()) {
        return fail(reader.error().text());
    }
    return manifest;
}

Result<Entry, std::string> deserialize_entry(std::string_view text) {
    JsonReader reader(text);
    Entry entry;
    if (!read_entry(reader, entry) || !reader.finish()) return fail(reader.error().text());
    return entry;
}

Result<std::vector<Entry>, JsonError> read_entry_list(JsonReader& reader) {
    std::vector<Entry> entries;
    if (!json_read_list(reader, entries, read_entry)) return fail(reader.error());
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
    out.reserve(entry.path.size() + entry.sha256.size() + 48);
    append_serialized_entry(out, entry);
    return out;
}

}  // namespace zelvora
