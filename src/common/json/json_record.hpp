#pragma once
// Reading a record described by a small field table, in either of its two JSON forms: an object
// by field name (any order, unknown keys skipped, a repeated field an error) or an array of the
// values in field order. Reading a list of values.

#include "common/json/json_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvora {

enum class JsonPresence {
    required,      // in both forms
    optional_key,  // may be absent from the object form; the array form must hold it
    optional,      // may be absent from the object form and left out at the end of the array form
};

// One field of a record's table, in the record's field order, for example
//   constexpr JsonField<Entry> kEntryFields[] = {
//       {"path", [](JsonReader& r, Entry& e) { return r.read_string(e.path); }}, ...};
// and then json_read_record<Entry>(reader, "struct Entry", kEntryFields, entry).
template <class Record>
struct JsonField {
    std::string_view name;
    bool (*read)(JsonReader&, Record&);  // false: the reader holds the error
    JsonPresence presence = JsonPresence::required;
};

// Reads a list: a JSON array whose elements `read_element(reader, element)` reads. An element is
// stored only when `keep(element)` accepts it and fewer than `max_kept` are stored; the others are
// read just as strictly and dropped, so a list far longer than its user accepts costs no memory
// for the excess. Once `max_kept` are stored, `keep` is not asked again.
template <class T, class ReadElement, class Keep>
bool json_read_list_kept(JsonReader& reader, std::vector<T>& out, ReadElement read_element, Keep keep,
                         std::size_t max_kept) {
    if (reader.peek_after_whitespace() != '[') return reader.fail_invalid_type("a sequence");
    if (!reader.open_container()) return false;
    out.clear();
    T dropped{};
    for (bool first = true;; first = false) {
        const JsonNext next = reader.next_element(first);
        if (next != JsonNext::item) return next == JsonNext::end;
        if (out.size() < max_kept) {
            // Read in place, which is what every element of an ordinary list costs.
            if (!read_element(reader, out.emplace_back())) return false;
            if (!keep(std::as_const(out.back()))) out.pop_back();
        } else {
            dropped = T{};
            if (!read_element(reader, dropped)) return false;
        }
    }
}

// Reads a list, storing its first `max_kept` elements (all by default).
template <class T, class ReadElement>
bool json_read_list(JsonReader& reader, std::vector<T>& out, ReadElement read_element,
                    std::size_t max_kept = std::numeric_limits<std::size_t>::max()) {
    return json_read_list_kept(
        reader, out, read_element, [](const T&) { return true; }, max_kept);
}

// Reads one record into `out`, whose fields not in the document keep their values.
// `record_name` is how errors name it: "struct Entry".
template <class Record>
bool json_read_record(JsonReader& reader, std::string_view record_name, std::span<const JsonField<Record>> fields,
                      Record& out) {
    const int first_byte = reader.peek_after_whitespace();

    if (first_byte == '{') {
        if (!reader.open_container()) return false;
        std::uint64_t seen = 0;  // records have at most 64 fields
        for (bool first = true;; first = false) {
            const JsonNext next = reader.next_member(first);
            if (next == JsonNext::failed) return false;
            if (next == JsonNext::end) break;
            std::string_view key;
            if (!reader.read_key(key)) return false;
            std::size_t index = 0;
            // Names differ in length or first letter far more often than not: no call for those.
            auto same_name = [key](std::string_view name) {
                return name.size() == key.size() && (key.empty() || name[0] == key[0]) && name == key;
            };
            while (index < fields.size() && !same_name(fields[index].name)) ++index;
            if (index == fields.size()) {
                if (!reader.read_colon() || !reader.skip_value()) return false;
                continue;
            }
            const std::uint64_t bit = std::uint64_t{1} << index;
            if (seen & bit) {
                return reader.fail_after_key("duplicate field `" + std::string(fields[index].name) + "`");
            }
            seen |= bit;
            if (!reader.read_colon() || !fields[index].read(reader, out)) return false;
        }
        for (std::size_t index = 0; index < fields.size(); ++index) {
            if (fields[index].presence == JsonPresence::required && !(seen & (std::uint64_t{1} << index))) {
                return reader.fail("missing field `" + std::string(fields[index].name) + "`");
            }
        }
        return true;
    }

    if (first_byte == '[') {
        if (!reader.open_container()) return false;
        for (std::size_t index = 0; index < fields.size(); ++index) {
            const JsonNext next = reader.next_element(index == 0);
            if (next == JsonNext::failed) return false;
            if (next == JsonNext::end) {
                // The `]` is consumed; only optional values may be missing, at the end.
                for (std::size_t rest = index; rest < fields.size(); ++rest) {
                    if (fields[rest].presence != JsonPresence::optional) {
                        return reader.fail("invalid length " + std::to_string(index) + ", expected " +
                                           std::string(record_name) + " with " + std::to_string(fields.size()) +
                                           " elements");
                    }
                }
                return true;
            }
            if (!fields[index].read(reader, out)) return false;
        }
        return reader.end_fixed_array();
    }

    return reader.fail_invalid_type(record_name);
}

}  // namespace zelvora
