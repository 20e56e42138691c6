#pragma once
// A set of paths for the catalogue's duplicate and conflict tests, comparing paths after
// lower-casing A to Z. Callers hand in either an all-ASCII path as written or the Unicode
// lower case of any other path, so the set compares by full Unicode lower case without
// copying the ASCII paths, which are nearly all of them. Each path is hashed once by a
// byte-wise hash whose running state is also the hash of every prefix, so the conflict test
// looks up each folder prefix without hashing it again. Open addressing, no allocation per
// element.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelvora {

// FNV-1a over bytes with a per-set seed, finished by a mixing step.
class PathHasher {
public:
    explicit PathHasher(std::uint64_t seed) : state_(kOffsetBasis ^ seed) {}
    void add(unsigned char byte) {
        if (byte >= 'A' && byte <= 'Z') byte += 'a' - 'A';
        state_ ^= byte;
        state_ *= kPrime;
    }
    std::uint64_t finish() const;

private:
    static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
    static constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::uint64_t state_;
};

class PathHashSet {
public:
    // `expected` elements at most; the seed is drawn at random so collisions cannot be planned.
    explicit PathHashSet(std::size_t expected);

    std::uint64_t hash(std::string_view path) const;
    PathHasher hasher() const { return PathHasher(seed_); }

    // Adds a view that must outlive the set. False when a path equal to it after lower-casing
    // A to Z is already present.
    bool insert(std::string_view path, std::uint64_t hash);
    bool contains(std::string_view path, std::uint64_t hash) const;
    // The paths in the order they were added.
    const std::vector<std::string_view>& paths() const { return paths_; }
    // True when some part of `path` before one of its "/" is in the set.
    bool contains_folder_of(std::string_view path) const;

private:
    struct Slot {
        std::uint32_t tag = 0;    // high bits of the hash
        std::uint32_t index = 0;  // position in paths_ plus one; 0 marks an empty slot
    };

    std::size_t find(std::string_view path, std::uint64_t hash) const;  // slot of the path or an empty one

    std::uint64_t seed_;
    std::size_t mask_;
    std::vector<Slot> slots_;
    std::vector<std::string_view> paths_;
};

}  // namespace zelvora
