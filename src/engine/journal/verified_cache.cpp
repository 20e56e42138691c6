/*
 * Reads and writes the game folder's verified-hash cache. Loading resolves the cache below the
 * game folder, opens it through the resolved descriptor, refuses an oversized file before parsing
 * and streams the array through read_verified_cache. Writing builds the whole array in one string
 * reserved up front and hands it to replace_service_file.
 */
#include "engine/journal/verified_cache.hpp"

#include "common/json/json_reader.hpp"
#include "engine/catalogue/manifest_validation.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "engine/journal/service_file_write.hpp"
#include "platform/files/fd_byte_source.hpp"
#include "platform/files/file_access.hpp"

namespace zelvora {
namespace {

// Never shown: an oversized cache only means that there is no cache.
constexpr const char* kCacheTooLargeText = "verified-hash cache is too large";

// Compact form of one record without its strings: {"path":,"size":,"sha256":} and 20 digits.
constexpr std::size_t kRecordOverheadBytes = 48;

}  // namespace

Result<std::vector<Entry>, std::string> read_verified_cache(ByteSource& source) {
    JsonReader reader(source, JsonStreamSettings{kVerifiedCacheBufferBytes, MAX_JSON_BYTES, kCacheTooLargeText});
    // The limit is one past MAX_CACHE_RECORDS, so a list that is too long comes back with
    // MAX_CACHE_RECORDS + 1 records and the caller can tell.
    auto entries = read_entry_list(reader, MAX_CACHE_RECORDS + 1);
    if (!entries) return fail(entries.error().text());
    // Without this, characters after the closing bracket would pass unnoticed.
    if (!reader.finish()) return fail(reader.error().text());
    return std::move(*entries);
}

Result<std::vector<Entry>, std::string> load_verified_cache(const std::filesystem::path& folder,
                                                            const FileFaults* faults) {
    auto cache = resolve_in_game_folder(folder, kVerifiedCacheName, faults);
    if (!cache) return fail(std::move(cache).error());
    auto file = open_sized_for_reading(cache->location());
    // A missing cache is an error here too, unlike a missing journal, which reads as empty.
    if (!file) return fail(file.error().description());
    // The size check runs before any parsing.
    if (file->size > MAX_JSON_BYTES) return fail(kCacheTooLargeText);
    FdByteSource source(file->fd.get());
    return read_verified_cache(source);
}

void serialize_entry_list(std::span<const Entry> entries, std::string& out) {
    out.push_back('[');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != 0) out.push_back(',');
        append_serialized_entry(out, entries[i]);
    }
    out.push_back(']');
}

Status<> write_verified_cache(const std::filesystem::path& folder, std::span<const Entry> entries,
                              const FileFaults* faults) {
    auto cache = resolve_in_game_folder(folder, kVerifiedCacheName, faults);
    if (!cache) return fail(std::move(cache).error());

    // Two bytes for the brackets, then each record's strings plus kRecordOverheadBytes: a 10-byte
    // path with a 64-digit hash reserves 122 bytes.
    std::size_t expected = 2;
    for (const Entry& entry : entries) expected += entry.path.size() + entry.sha256.size() + kRecordOverheadBytes;
    std::string content;
    content.reserve(expected);
    serialize_entry_list(entries, content);
    return replace_service_file(*cache, content);
}

}  // namespace zelvora
