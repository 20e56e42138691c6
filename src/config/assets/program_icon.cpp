/*
 * Picks the window's picture from the built-in icon file. The ICO header and directory are
 * checked, each listed PNG image with an IHDR header has its size read, and the one with the
 * largest area is copied out whole. Images in other formats are skipped, but a directory entry
 * pointing outside the file rejects the whole file.
 */
#include "config/assets/program_icon.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zelvora {
namespace {

constexpr std::size_t kIconHeaderSize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Signature, then the IHDR chunk: length, type, width, height.
constexpr std::size_t kPngHeaderSize = 8 + 4 + 4 + 4 + 4;

std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

std::uint32_t big_endian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

bool is_png_with_header(std::span<const std::uint8_t> image) {
    return image.size() >= kPngHeaderSize && std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin()) &&
           std::equal(image.begin() + 12, image.begin() + 16, "IHDR");
}

}  // namespace

std::optional<IconImage> png_image_from_icon(std::span<const std::uint8_t> icon_file) {
    if (icon_file.size() < kIconHeaderSize) return std::nullopt;
    // An ICO file starts with a reserved zero and type 1, then the image count. Each 16-byte
    // directory entry holds the image's byte size at +8 and its offset at +12.
    if (little_endian(icon_file, 0, 2) != 0 || little_endian(icon_file, 2, 2) != 1) return std::nullopt;
    const std::size_t count = little_endian(icon_file, 4, 2);
    if (count == 0 || icon_file.size() < kIconHeaderSize + count * kIconEntrySize) return std::nullopt;

    std::optional<IconImage> best;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kIconHeaderSize + i * kIconEntrySize;
        const std::size_t size = little_endian(icon_file, entry + 8, 4);
        const std::size_t offset = little_endian(icon_file, entry + 12, 4);
        if (offset > icon_file.size() || size > icon_file.size() - offset) return std::nullopt;
        const auto image = icon_file.subspan(offset, size);
        if (!is_png_with_header(image)) continue;

        // Width and height sit big-endian right after "IHDR", at bytes 16 and 20.
        const std::uint32_t width = big_endian32(image, 16);
        const std::uint32_t height = big_endian32(image, 20);
        // The 4,096 cap keeps both values within int for IconImage. With <= below, an image
        // replaces the best only when it is strictly larger, so of two 256×256 images the first
        // one listed wins.
        if (width == 0 || height == 0 || width > 4096 || height > 4096) continue;
        if (best && static_cast<std::uint64_t>(width) * height <=
                        static_cast<std::uint64_t>(best->width) * static_cast<std::uint64_t>(best->height)) {
            continue;
        }
        best = IconImage{static_cast<int>(width), static_cast<int>(height), {image.begin(), image.end()}};
    }
    return best;
}

}  // namespace zelvora
