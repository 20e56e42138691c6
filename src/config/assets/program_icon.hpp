#pragma once
// The program's icon. Linux executables carry no icon resource, so the build links in
// icons/icon.ico next to the page assets and the window takes its picture from there.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zelvora {

// The bytes of icons/icon.ico as built in.
extern const std::span<const std::uint8_t> kProgramIconFile;

struct IconImage {
    int width = 0;  // as the PNG header declares
    int height = 0;
    std::vector<std::uint8_t> png;  // one complete PNG file
};

// The largest PNG-compressed image of an icon file (ICO format); absent when the file is not
// a well-formed icon or holds no PNG image. Bitmap images are not converted.
std::optional<IconImage> png_image_from_icon(std::span<const std::uint8_t> icon_file);

}  // namespace zelvora
