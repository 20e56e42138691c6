#pragma once
// The page's files, built into the program. A build-time tool compresses every file of ui/
// into one brotli stream each; the program decodes a file whenever the window asks for it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

// The page served for the origin itself, and the page the window starts on.
inline constexpr std::string_view kStartPage = "index.html";

struct AssetEntry {
    std::string_view path;                 // "/" + the path below ui/, e.g. "/art/logo.png"
    std::string_view media_type;           // "text/html", "text/javascript", ...
    std::span<const std::uint8_t> stored;  // one complete brotli stream
};

// Hash sources ("'sha256-…'") that belong to one HTML page alone.
struct PageHashSources {
    std::string_view path;
    std::span<const std::string_view> scripts;
    std::span<const std::string_view> styles;
};

struct AssetTable {
    std::span<const AssetEntry> entries;  // sorted by path, byte order, no repeats
    // Added to the script policy of every HTML page: the digest of the page script.
    std::span<const std::string_view> global_script_hashes;
    std::span<const PageHashSources> pages;
};

// The table generated from ui/ at build time. Immutable; shared by every request.
extern const AssetTable ASSET_TABLE;

// The entry whose path equals `path` byte for byte (letter case included), or null.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// The file's bytes; absent when the stored stream is not one complete, valid brotli stream
// (a partial result is dropped).
std::optional<std::vector<std::uint8_t>> decode_asset(const AssetEntry& entry);

// find_asset then decode_asset: a fresh buffer per call, nothing cached.
std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetTable& table, std::string_view path);

// The hash sources an HTML page adds to its policy: the global script hashes followed by the
// page's own; none of the page's own for a page the table does not list.
struct PolicyHashes {
    std::vector<std::string_view> scripts;
    std::vector<std::string_view> styles;
};
PolicyHashes page_policy_hashes(const AssetTable& table, std::string_view page_path);

// The table key for the URL path of a request to the page origin: one trailing "/" removed,
// percent-decoded, an empty path taken as "index.html", and a leading "/" put before it.
// "" and "/" give "/index.html"; "/art/logo.png" gives itself.
std::string asset_key_for_request(std::string_view url_path);

}  // namespace zelvora
