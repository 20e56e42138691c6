#pragma once
// Decoded page files kept between requests, up to a budget of bytes. The media player reads
// the background video in many ranges while the page asks for its other files, so one slot
// would decode the video again and again; the least recently used file goes first instead.

#include "shell/page_server/page_request.hpp"

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zelvora {

// Room for every file of the built-in page (about 17 MB decoded) with some to spare.
inline constexpr std::size_t kDecodedFileBudget = 32u << 20;

class DecodedFileCache {
public:
    explicit DecodedFileCache(std::size_t budget_bytes = kDecodedFileBudget) : budget_(budget_bytes) {}

    // The file kept under `key`, which becomes the most recently used.
    std::optional<ServedFile> find(const std::string& key);
    // Keeps `file` under `key`, dropping the least recently used files until it fits. A file
    // larger than the whole budget is not kept. Answers already sent share the bytes, so a
    // dropped file lives on until its last answer is written.
    void keep(const std::string& key, ServedFile file);

    std::size_t held_bytes() const;
    std::size_t size() const;

private:
    struct Slot {
        std::string key;
        ServedFile file;
        std::size_t cost;
    };
    static std::size_t cost_of(const ServedFile& file);

    mutable std::mutex mutex_;
    std::size_t budget_;
    std::size_t held_ = 0;
    std::list<Slot> recent_;  // most recently used first
    std::unordered_map<std::string, std::list<Slot>::iterator> by_key_;
};

}  // namespace zelvora
