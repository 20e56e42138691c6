#include "engine/catalogue/manifest_validation.hpp"

#include "common/result/sentinels.hpp"
#include "common/text/text_case.hpp"
#include "common/url/url.hpp"
#include "engine/catalogue/byte_words.hpp"
#include "engine/catalogue/path_hash_set.hpp"
#include "engine/paths/known_paths.hpp"
#include "engine/paths/path_rules.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_map>
#include <vector>

namespace zelvora {
namespace {

constexpr std::uint32_t kSupportedSchema = 1;
constexpr std::size_t kVersionBytes = 36;
constexpr std::size_t kDigestBytes = 64;
constexpr std::size_t kMaxSourceNameBytes = 255;

bool is_hex_or_hyphen(char c) {
    return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool has_known_structure(const Manifest& m) {
    if (m.schema != kSupportedSchema) return false;
    if (m.version.size() != kVersionBytes) return false;
    for (char c : m.version) {
        if (!is_hex_or_hyphen(c)) return false;
    }
    if (m.launch.size() != kLaunchFilePath.size() || !ascii_iequals(m.launch, kLaunchFilePath)) return false;
    return !m.files.empty() && m.files.size() <= MAX_CATALOGUE_FILES;
}

// Digests and paths are judged eight bytes at a time: there are up to 100,000 of each.
using byte_words::kHighs;

bool is_valid_digest(std::string_view digest) {
    if (digest.size() != kDigestBytes) return false;
    static_assert(kDigestBytes % 8 == 0);
    for (std::size_t at = 0; at < kDigestBytes; at += 8) {
        const std::uint64_t word = byte_words::load(digest.data() + at);
        if (word & kHighs) return false;
        if ((byte_words::bytes_in_range(word, '0', '9') | byte_words::bytes_in_range(word, 'a', 'f')) != kHighs) {
            return false;
        }
    }
    return true;
}

// Every item names a remaining catalogue path as written, and none is repeated. The list is
// usually short, so the set is built over it and the catalogue is scanned once.
Status<> check_latest_patch(const std::vector<Entry>& files, const std::vector<std::string>& latest) {
    if (latest.empty()) return done;
    std::unordered_map<std::string_view, bool> listed;  // item → found in the catalogue
    listed.reserve(latest.size());
    for (const std::string& path : latest) {
        if (!listed.emplace(path, false).second) return fail(std::string(catalogue_message::kInvalidLatestPatch));
    }
    std::size_t found = 0;
    for (const Entry& entry : files) {
        auto item = listed.find(entry.path);
        if (item != listed.end() && !item->second) {
            item->second = true;
            ++found;
        }
    }
    if (found != listed.size()) return fail(std::string(catalogue_message::kInvalidLatestPatch));
    return done;
}

Result<std::vector<Source>> normalise_sources(std::vector<Source> listed, std::string_view updater_base_url,
                                              const std::stop_token& stop) {
    std::vector<Source> sources;
    sources.push_back(Source{std::string(kDefaultSourceName), std::string(updater_base_url)});
    for (Source& source : listed) {
        if (sources.size() == MAX_SOURCES) break;
        if (stop.stop_requested()) return fail(cancelled_error());
        if (!is_valid_source(source) || source.url == updater_base_url) continue;
        sources.push_back(std::move(source));
    }
    return sources;
}

}  // namespace

bool is_valid_source(const Source& source) {
    if (source.name.empty() || source.name.size() > kMaxSourceNameBytes) return false;
    if (source.url.size() > kMaxSourceUrlBytes) return false;
    auto url = parse_url(source.url);
    if (!url) return false;
    if (url->scheme != "https") return false;
    if (!url->host || url->host->empty()) return false;
    if (!url->username.empty() || !url->password.empty()) return false;
    if (url->query || url->fragment) return false;
    return !url->path.empty() && url->path.back() == '/';
}

ManifestReadLimits catalogue_read_limits(std::string_view updater_base_url, std::stop_token stop) {
    ManifestReadLimits limits;
    limits.max_kept_list_elements = MAX_CATALOGUE_FILES + 1;
    limits.stop = std::move(stop);
    // The sources that normalise_sources would take, in the same order; the built-in one is added
    // there.
    limits.keep_source = [base = std::string(updater_base_url)](const Source& source) {
        return source.url != base && is_valid_source(source);
    };
    limits.max_kept_sources = MAX_SOURCES - 1;
    return limits;
}

Result<Manifest> validate_manifest(Manifest manifest, std::string_view updater_base_url, std::stop_token stop) {
    using namespace catalogue_message;
    if (!has_known_structure(manifest)) return fail(std::string(kUnknownStructure));

    // The set folds A to Z itself, so it holds views of the entries' own paths where they are
    // ASCII and lower-cased copies of the others; the deque keeps the copies in place.
    std::deque<std::string> lowered_copies;
    const std::vector<Entry>& files = manifest.files;
    PathHashSet lowered(files.size());
    // An ASCII path is hashed a few entries ahead and its slot fetched into the cache, so that
    // the table's memory latency overlaps with the work on the entries before it.
    struct Ahead {
        bool ascii;
        std::uint64_t hash;
    };
    constexpr std::size_t kAhead = 8;
    std::array<Ahead, kAhead> ahead{};
    auto look_ahead = [&](std::size_t index) {
        Ahead& next = ahead[index % kAhead];
        next.ascii = is_all_ascii(files[index].path);
        if (next.ascii) {
            next.hash = lowered.hash(files[index].path);
            lowered.prefetch(next.hash);
        }
    };
    for (std::size_t index = 0; index < std::min(kAhead, files.size()); ++index) look_ahead(index);

    std::uint64_t total = 0;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const Entry& entry = files[index];
        const Ahead current = ahead[index % kAhead];
        if (index + kAhead < files.size()) look_ahead(index + kAhead);
        if (!is_valid_catalogue_path(entry.path)) return fail(std::string(kInvalidEntry));
        std::string_view lower = entry.path;
        std::uint64_t hash = current.hash;
        if (!current.ascii) {
            lower = lowered_copies.emplace_back(unicode_lower(entry.path));
            hash = lowered.hash(lower);
        }
        if (!lowered.insert(lower, hash)) return fail(std::string(kInvalidEntry));
        if (!is_valid_digest(entry.sha256)) return fail(std::string(kInvalidEntry));
        if (__builtin_add_overflow(total, entry.size, &total)) return fail(std::string(kSizeOverflow));
    }

    for (std::string_view path : lowered.paths()) {
        if (lowered.contains_folder_of(path)) return fail(std::string(kPathConflict));
    }

    bool launch_listed = false;
    for (const Entry& entry : manifest.files) {
        if (entry.path == manifest.launch) {
            launch_listed = true;
            break;
        }
    }
    if (total > MAX_CLIENT_BYTES || !launch_listed) return fail(std::string(kSizeOrLaunch));

    std::erase_if(manifest.files, [](const Entry& entry) { return is_protected_path(entry.path); });

    if (auto latest = check_latest_patch(manifest.files, manifest.latest_patch_files); !latest) {
        return fail(std::move(latest).error());
    }

    auto sources = normalise_sources(std::move(manifest.sources), updater_base_url, stop);
    if (!sources) return fail(std::move(sources).error());
    manifest.sources = std::move(sources).value();
    return manifest;
}

}  // namespace zelvora
