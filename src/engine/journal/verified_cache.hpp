#pragma once
// The verified-hash cache ".zelvora-verified-v1.bak": the catalogue entries of the last state in
// which the game folder was found, or made, complete. The quick check trusts a file whose
// catalogue entry equals a cached record and verifies the rest, so the cache is only ever a
// speed-up: a missing, damaged or oversized cache just means more hashing.
//
// Content: one compact JSON array of Entry, "[" records separated by "," "]", no whitespace and
// no line feed at the end.

#include "common/json/byte_source.hpp"
#include "common/result/result.hpp"
#include "engine/records/records.hpp"
#include "platform/files/file_faults.hpp"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zelvora {

// The cache is parsed through a buffer of this size, never read whole into memory.
inline constexpr std::size_t kVerifiedCacheBufferBytes = 8192;
// Most records of a cache that the quick check uses.
inline constexpr std::size_t MAX_CACHE_RECORDS = 100'000;

// Reads one JSON array of Entry from `source` through a buffer of kVerifiedCacheBufferBytes and
// demands that only whitespace follows ("trailing characters" otherwise). Input beyond
// MAX_JSON_BYTES bytes is an error; past the limit only one byte is read, to see whether it goes on.
// Records past MAX_CACHE_RECORDS + 1 are read as strictly but not kept: a longer list is unusable
// anyway, and its length shows as MAX_CACHE_RECORDS + 1.
Result<std::vector<Entry>, std::string> read_verified_cache(ByteSource& source);

// The game folder's cache: resolved, opened for reading, refused when the open file is larger
// than MAX_JSON_BYTES, then parsed with read_verified_cache. The error says why there is no cache;
// callers treat every error alike and never show it. The number of records is not judged here.
Result<std::vector<Entry>, std::string> load_verified_cache(const std::filesystem::path& folder,
                                                            const FileFaults* faults = nullptr);

// Replaces the cache with `entries` through a flushed temporary file, then hides it. Errors: the
// refusal of resolve_in_game_folder, the system's description of a failed step, or
// "failed to persist temporary file: " and the description for the move; the old cache stays.
Status<> write_verified_cache(const std::filesystem::path& folder, std::span<const Entry> entries,
                              const FileFaults* faults = nullptr);

// Appends "[", each record in its compact form with "," between, and "]".
void serialize_entry_list(std::span<const Entry> entries, std::string& out);

}  // namespace zelvora
