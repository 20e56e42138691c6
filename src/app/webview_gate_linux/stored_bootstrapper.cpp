#include "app/webview_gate_linux/stored_bootstrapper.hpp"

#include <cstddef>

// Bounds of the bytes that the generated assembler file embeds with .incbin.
extern "C" const std::uint8_t zelvora_bootstrapper_begin[];
extern "C" const std::uint8_t zelvora_bootstrapper_end[];

namespace zelvora {

std::span<const std::uint8_t> stored_bootstrapper() {
    return {zelvora_bootstrapper_begin,
            static_cast<std::size_t>(zelvora_bootstrapper_end - zelvora_bootstrapper_begin)};
}

}  // namespace zelvora
