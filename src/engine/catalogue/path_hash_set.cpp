#include "engine/catalogue/path_hash_set.hpp"

#include "common/text/text_case.hpp"

#include <random>

namespace zelvora {
namespace {

std::uint64_t random_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::size_t capacity_for(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;  // at most half full keeps probes short
    return capacity;
}

}  // namespace

std::uint64_t PathHasher::finish() const {
    std::uint64_t h = state_;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

PathHashSet::PathHashSet(std::size_t expected)
    : seed_(random_seed()), mask_(capacity_for(expected) - 1), slots_(mask_ + 1) {
    paths_.reserve(expected);
}

std::uint64_t PathHashSet::hash(std::string_view path) const {
    PathHasher h(seed_);
    for (char c : path) h.add(static_cast<unsigned char>(c));
    return h.finish();
}

std::size_t PathHashSet::find(std::string_view path, std::uint64_t hash) const {
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = static_cast<std::size_t>(hash) & mask_;; i = (i + 1) & mask_) {
        const Slot& slot = slots_[i];
        if (slot.index == 0) return i;
        if (slot.tag == tag && ascii_iequals(paths_[slot.index - 1], path)) return i;
    }
}

bool PathHashSet::insert(std::string_view path, std::uint64_t hash) {
    const std::size_t i = find(path, hash);
    if (slots_[i].index != 0) return false;
    if ((paths_.size() + 1) * 2 > slots_.size()) {
        // More than announced: grow, so the table never fills up.
        std::vector<std::string_view> paths = std::move(paths_);
        std::vector<std::uint64_t> hashes;
        hashes.reserve(paths.size());
        for (std::string_view p : paths) hashes.push_back(this->hash(p));
        mask_ = slots_.size() * 2 - 1;
        slots_.assign(mask_ + 1, Slot{});
        paths_.clear();
        paths_.reserve(paths.size() * 2);
        for (std::size_t k = 0; k < paths.size(); ++k) insert(paths[k], hashes[k]);
        return insert(path, hash);
    }
    paths_.push_back(path);
    slots_[i] = Slot{static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(paths_.size())};
    return true;
}

bool PathHashSet::contains(std::string_view path, std::uint64_t hash) const {
    return slots_[find(path, hash)].index != 0;
}

bool PathHashSet::contains_folder_of(std::string_view path) const {
    PathHasher h(seed_);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if (byte == '/' && contains(path.substr(0, i), h.finish())) return true;
        h.add(byte);
    }
    return false;
}

}  // namespace zelvora
