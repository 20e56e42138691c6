#pragma once
// The WebView2 bootstrapper built into the program, unaltered; empty unless the build was
// given one (the CMake setting ZELVORA_WEBVIEW2_BOOTSTRAPPER).

#include <cstdint>
#include <span>

namespace zelvora {

std::span<const std::uint8_t> stored_bootstrapper();

}  // namespace zelvora
