/*
 * Keeps decoded files in a list ordered by last use plus a map from key to list position, both
 * guarded by one mutex, with `held_` the summed cost of the slots. A file's cost is its byte count
 * plus its policy text.
 */
#include "shell/page_server/decoded_file_cache.hpp"

namespace zelvora {

std::size_t DecodedFileCache::cost_of(const ServedFile& file) {
    std::size_t cost = file.bytes ? file.bytes->size() : 0;
    if (file.content_security_policy) cost += file.content_security_policy->size();
    return cost;
}

std::optional<ServedFile> DecodedFileCache::find(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto found = by_key_.find(key);
    if (found == by_key_.end()) return std::nullopt;
    // splice moves the slot to the front without invalidating the iterator the map holds.
    recent_.splice(recent_.begin(), recent_, found->second);
    return found->second->file;
}

void DecodedFileCache::keep(const std::string& key, ServedFile file) {
    const std::size_t cost = cost_of(file);
    std::lock_guard lock(mutex_);
    if (const auto old = by_key_.find(key); old != by_key_.end()) {
        held_ -= old->second->cost;
        recent_.erase(old->second);
        by_key_.erase(old);
    }
    // The old entry under this key is already gone, so an oversized replacement leaves the key
    // uncached.
    if (cost > budget_) return;
    while (held_ + cost > budget_ && !recent_.empty()) {
        held_ -= recent_.back().cost;
        by_key_.erase(recent_.back().key);
        recent_.pop_back();
    }
    recent_.push_front(Slot{key, std::move(file), cost});
    by_key_.emplace(key, recent_.begin());
    held_ += cost;
}

std::size_t DecodedFileCache::held_bytes() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::size_t DecodedFileCache::size() const {
    std::lock_guard lock(mutex_);
    return recent_.size();
}

}  // namespace zelvora
