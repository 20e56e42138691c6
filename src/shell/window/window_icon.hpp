#pragma once
// The window's icon from the PNG image that the configuration carries.

#include "config/assets/program_icon.hpp"

typedef struct _GdkPixbuf GdkPixbuf;

namespace zelvora {

// A new picture, or null when the image does not decode (the window then has no icon).
GdkPixbuf* icon_pixbuf(const IconImage& image);

}  // namespace zelvora
