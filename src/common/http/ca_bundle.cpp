#include "common/http/ca_bundle.hpp"

#include <cstddef>

// Bounds of the bundle that the generated assembler file embeds with .incbin.
extern "C" const char zelvora_ca_bundle_begin[];
extern "C" const char zelvora_ca_bundle_end[];

namespace zelvora {

std::string_view builtin_root_certificates() {
    return {zelvora_ca_bundle_begin, static_cast<std::size_t>(zelvora_ca_bundle_end - zelvora_ca_bundle_begin)};
}

}  // namespace zelvora
