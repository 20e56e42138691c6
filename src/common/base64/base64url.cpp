#include "common/base64/base64url.hpp"

#include <array>
#include <cstdint>

namespace zelvora {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr std::array<std::uint8_t, 256> kTable = make_table();

std::string invalid_byte(unsigned char byte, std::size_t offset) {
    return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

Result<std::string> decode_base64url(std::string_view text) {
    // Characters are checked before the length, so "=" padding is reported as the bad byte
    // it is rather than as a length problem.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (kTable[byte] == kInvalid) return fail(invalid_byte(byte, i));
    }
    if (text.size() % 4 == 1) return fail("Invalid input length.");

    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (char c : text) {
        bits = (bits << 6) | kTable[static_cast<unsigned char>(c)];
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
        }
    }
    // The last character's low bits that fall outside whole bytes must be zero, or two texts
    // would decode to the same bytes.
    if (bit_count > 0 && (bits & ((1u << bit_count) - 1)) != 0) {
        const std::size_t last = text.size() - 1;
        return fail("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[last])) + ", offset " +
                    std::to_string(last) + ".");
    }
    return out;
}

std::string encode_base64url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (char c : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(c);
        bit_count += 8;
        while (bit_count >= 6) {
            bit_count -= 6;
            out.push_back(kAlphabet[(bits >> bit_count) & 0x3F]);
        }
    }
    if (bit_count > 0) out.push_back(kAlphabet[(bits << (6 - bit_count)) & 0x3F]);
    return out;
}

}  // namespace zelvora
