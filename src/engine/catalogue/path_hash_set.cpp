#include "engine/catalogue/path_hash_set.hpp"

#include "common/text/text_case.hpp"
#include "engine/catalogue/byte_words.hpp"

#include <algorithm>
#include <bit>
#include <random>

namespace zelvora {
namespace {

constexpr std::uint64_t kWordKey = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kEndKey = 0xD6E8FEB86659FD93ULL;

std::uint64_t random_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::size_t capacity_for(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;  // at most half full keeps probes short
    return capacity;
}

// Both halves of the 128-bit product folded together: every input bit reaches many output bits.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t finish(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// The `count` (at most 8) bytes of `text` from `at`, the first lowest, zeros after the last. A
// short tail is read as the text's last 8 bytes, shifted, where the text has that many.
std::uint64_t load_word(std::string_view text, std::size_t at, std::size_t count) {
    std::uint64_t word = 0;
    if (count == 8) {
        word = byte_words::load(text.data() + at);
    } else if (count > 0 && text.size() >= 8) {
        word = byte_words::load(text.data() + text.size() - 8) >> (8 * (8 - count));
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            word |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
        }
    }
    return word;
}

// Adds 0x20 to every byte from 'A' to 'Z'; bytes of 0x80 and above are left as they are.
std::uint64_t lower_ascii_word(std::uint64_t word) {
    return word | (byte_words::ascii_bytes_in_range(word, 'A', 'Z') >> 2);
}

// Index of the first '/' among the 8 bytes, or 8.
unsigned first_slash(std::uint64_t word) {
    const std::uint64_t hits = byte_words::ascii_bytes_in_range(word, '/', '/');
    return hits == 0 ? 8 : static_cast<unsigned>(std::countr_zero(hits)) / 8;
}

}  // namespace

PathHashSet::PathHashSet(std::size_t expected)
    : seed_(random_seed()), mask_(capacity_for(expected) - 1), slots_(mask_ + 1) {
    paths_.reserve(expected);
}

// Each component's bytes are mixed in, a word at a time, and then its length, which marks where
// it ends; so a folder's hash is the state after its last component, finished.
template <class AtFolder>
bool PathHashSet::walk(std::string_view path, AtFolder at_folder, std::uint64_t& hash) const {
    std::uint64_t state = seed_;
    std::size_t component_start = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t count = std::min<std::size_t>(path.size() - at, 8);
        std::uint64_t word = load_word(path, at, count);
        const unsigned slash = first_slash(word);
        if (slash < count) {
            if (slash > 0) {
                word &= ~std::uint64_t{0} >> (64 - 8 * slash);
                state = mix(state ^ lower_ascii_word(word), kWordKey);
            }
            at += slash;
            state = mix(state ^ (at - component_start) ^ kEndKey, kWordKey);
            if (at_folder(at, finish(state))) return true;
            component_start = ++at;
            continue;
        }
        if (count > 0) state = mix(state ^ lower_ascii_word(word), kWordKey);
        at += count;
        if (at == path.size()) break;
    }
    hash = finish(mix(state ^ (at - component_start) ^ kEndKey, kWordKey));
    return false;
}

std::uint64_t PathHashSet::hash(std::string_view path) const {
    std::uint64_t h = 0;
    walk(
        path, [](std::size_t, std::uint64_t) { return false; }, h);
    return h;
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
    std::uint64_t unused = 0;
    return walk(
        path, [&](std::size_t end, std::uint64_t folder_hash) { return contains(path.substr(0, end), folder_hash); },
        unused);
}

}  // namespace zelvora
