#pragma once
// Adding hash sources to a content-security policy before it is served.

#include "config/assets/asset_table.hpp"

#include <string>
#include <string_view>

namespace zelvora {

// `policy` with the script hashes appended to its "script-src" directive and the style hashes
// to its "style-src" directive, each after one space; every other byte stays as it was.
// A directive the policy lacks is not added: it would replace the default-src fallback.
std::string policy_with_hashes(std::string_view policy, const PolicyHashes& hashes);

}  // namespace zelvora
