#pragma once
// A set of paths for the catalogue's duplicate and conflict tests, comparing paths after
// lower-casing A to Z. Callers hand in either an all-ASCII path as written or the Unicode
// lower case of any other path, so the set compares by full Unicode lower case without
// copying the ASCII paths, which are nearly all of them. A path is hashed one component at a
// time, eight bytes per step, and the running state after a component is also the hash of the
// folder that ends there, so the conflict test looks up each folder without hashing it again.
// Open addressing, no allocation per element.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelvora {

class PathHashSet {
public:
    // `expected` elements at most; the seed is drawn at random so collisions cannot be planned.
    explicit PathHashSet(std::size_t expected);

    std::uint64_t hash(std::string_view path) const;

    // Adds a view that must outlive the set. False when a path equal to it after lower-casing
    // A to Z is already present.
    bool insert(std::string_view path, std::uint64_t hash);
    bool contains(std::string_view path, std::uint64_t hash) const;
    // A hint: brings the slot where a path of this hash is looked up into the cache.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[static_cast<std::size_t>(hash) & mask_]); }
    // The paths in the order they were added.
    const std::vector<std::string_view>& paths() const { return paths_; }
    // True when some part of `path` before one of its "/" is in the set.
    bool contains_folder_of(std::string_view path) const;

private:
    struct Slot {
        std::uint32_t tag = 0;    // high bits of the hash
        std::uint32_t index = 0;  // position in paths_ plus one; 0 marks an empty slot
    };

    // Hashes `path`, calling at_folder(end, hash) at each "/" with the hash of path[0, end); a
    // true answer stops the walk. Gives whether it was stopped and, if not, the path's hash.
    template <class AtFolder>
    bool walk(std::string_view path, AtFolder at_folder, std::uint64_t& hash) const;

    std::size_t find(std::string_view path, std::uint64_t hash) const;  // slot of the path or an empty one

    std::uint64_t seed_;
    std::size_t mask_;
    std::vector<Slot> slots_;
    std::vector<std::string_view> paths_;
};

}  // namespace zelvora
