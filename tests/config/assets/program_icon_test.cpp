// The program's icon file: the largest PNG image is taken, malformed files are refused.

#include "config/assets/program_icon.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvora {
namespace {

// An icon file with the given images: (declared size, data) each.
std::vector<std::uint8_t> icon_file(const std::vector<std::vector<std::uint8_t>>& images) {
    // Header: a zero reserved word, type 1 (the test below uses 2 for a cursor) and the image
    // count as a little-endian word. The directory of 16-byte entries follows, so the first image
    // starts at 6 + 16 × count.
    std::vector<std::uint8_t> file = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const auto& image : images) {
        const auto size = static_cast<std::uint32_t>(image.size());
        // Zero width and height bytes, one colour plane and 32 bits per pixel, then the
        // little-endian data size at bytes 8 to 11 and the offset at bytes 12 to 15.
        const std::uint8_t entry[16] = {0,
                                        0,
                                        0,
                                        0,
                                        1,
                                        0,
                                        32,
                                        0,
                                        static_cast<std::uint8_t>(size),
                                        static_cast<std::uint8_t>(size >> 8),
                                        static_cast<std::uint8_t>(size >> 16),
                                        static_cast<std::uint8_t>(size >> 24),
                                        static_cast<std::uint8_t>(offset),
                                        static_cast<std::uint8_t>(offset >> 8),
                                        static_cast<std::uint8_t>(offset >> 16),
                                        static_cast<std::uint8_t>(offset >> 24)};
        file.insert(file.end(), entry, entry + 16);
        // Images follow the directory back to back, in the order given.
        offset += size;
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
    return file;
}

// The start of a PNG file that declares the given size.
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height) {
    // The PNG signature, then the IHDR chunk's length 13 and its type. Width and height follow as
    // big-endian words, and five one-byte fields end the chunk data.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    png.insert(png.end(), {8, 6, 0, 0, 0});
    return png;
}

TEST(ProgramIcon, TakesTheLargestPngImage) {
    const auto small = png_header(32, 32);
    const auto large = png_header(256, 256);
    // Forty bytes that do not begin with the PNG signature, standing for a non-PNG image.
    const std::vector<std::uint8_t> bitmap(40, 0x28);  // an uncompressed image: skipped

    const auto icon = png_image_from_icon(icon_file({small, bitmap, large}));
    ASSERT_TRUE(icon.has_value());
    // The 256-pixel image wins even though it comes last.
    EXPECT_EQ(icon->width, 256);
    EXPECT_EQ(icon->png, large);

    // An icon with no PNG image yields nothing.
    EXPECT_FALSE(png_image_from_icon(icon_file({bitmap})).has_value());
}

TEST(ProgramIcon, RefusesMalformedFiles) {
    const auto good = icon_file({png_header(256, 256)});
    ASSERT_TRUE(png_image_from_icon(good).has_value());

    const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    auto wrong_type = good;
    wrong_type[2] = 2;  // a cursor file
    auto no_images = good;
    no_images[4] = 0;
    auto offset_beyond = good;
    // Byte 3 of the first entry's offset field (6 + 12) becomes 0x7f, raising the offset to at
    // least 0x7f000000, about 2.1 billion bytes, far past the file.
    offset_beyond[6 + 12 + 3] = 0x7f;
    auto size_overflow = good;
    // The top byte of the first entry's size field (6 + 8 + 3) becomes 0xff, so the declared size
    // is at least 0xff000000 bytes.
    size_overflow[6 + 8 + 3] = 0xff;

    // Also an empty input and a three-byte one, shorter than the six-byte header.
    const std::vector<std::vector<std::uint8_t>> malformed = {{},        {0, 0, 1},     truncated,    wrong_type,
                                                              no_images, offset_beyond, size_overflow};
    for (std::size_t i = 0; i < malformed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(png_image_from_icon(malformed[i]).has_value());
    }
}

}  // namespace
}  // namespace zelvora
