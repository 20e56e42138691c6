#pragma once
// Semantic Versioning 2.0.0: parsing and precedence. The launcher's own version and the
// versions of published releases go through the same parser, so they compare alike.

#include "common/result/result.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
    std::vector<std::string> build;        // dot-separated identifiers after "+"

    // Exact equality, build metadata included; use compare_precedence to order versions.
    friend bool operator==(const SemVer&, const SemVer&) = default;
};

// The whole text must be one version: no "v" prefix, no surrounding whitespace.
// A core number that does not fit in 64 bits is refused.
Result<SemVer> parse_semver(std::string_view text);

// Precedence of the standard: core numbers, then a version with a pre-release below the one
// without; identifiers compared one by one (numeric ones as numbers and below alphanumeric
// ones), a shorter list below a longer one with the same start. Build metadata is ignored,
// so versions differing only in it are equivalent.
std::weak_ordering compare_precedence(const SemVer& a, const SemVer& b);

// The canonical text, the inverse of parse_semver.
std::string to_string(const SemVer& version);

}  // namespace zelvora
