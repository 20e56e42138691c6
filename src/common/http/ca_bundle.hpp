#pragma once
// The public root certificates built into the program (PEM), so that verification never
// depends on the certificate store of the machine.

#include <string_view>

namespace zelvora {

std::string_view builtin_root_certificates();

}  // namespace zelvora
