#pragma once
// Eight bytes judged at once, for the catalogue's hot loops over up to 100,000 paths and digests.

#include <bit>
#include <cstdint>
#include <cstring>

namespace zelvora::byte_words {

static_assert(std::endian::native == std::endian::little, "words are read with their first byte lowest");

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

inline std::uint64_t load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The high bit of each byte of `word` that lies in [low, high]; every byte of `word` must be
// below 0x80, and so must `high`.
inline std::uint64_t bytes_in_range(std::uint64_t word, unsigned char low, unsigned char high) {
    const std::uint64_t at_least_low = word + kOnes * (0x80 - low);
    const std::uint64_t above_high = word + kOnes * (0x80 - high - 1);
    return at_least_low & ~above_high & kHighs;
}

// The high bit of each byte of any `word` that lies in [low, high] (both below 0x80).
inline std::uint64_t ascii_bytes_in_range(std::uint64_t word, unsigned char low, unsigned char high) {
    return bytes_in_range(word & ~kHighs, low, high) & ~word;
}

}  // namespace zelvora::byte_words
