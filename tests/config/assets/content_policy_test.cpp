// The served policy: each page's hashes join their own directives and nothing else.

#include "config/assets/content_policy.hpp"

#include "config/app_config/app_config.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace zelvora {
namespace {

TEST(ContentPolicy, AddsHashesToTheirDirectivesOnly) {
    // The first list goes into script-src, the second into style-src.
    const PolicyHashes hashes{{"'sha256-a'", "'sha256-b'"}, {"'sha256-c'"}};
    // Directive names match case-insensitively and in full: script-src-elem is left alone, spaces
    // around ; are kept, an empty style-src gets the hash alone, and a policy without the
    // directive gains nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"default-src 'self'; script-src 'self'; style-src 'self'",
         "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'; style-src 'self' 'sha256-c'"},
        {"script-src 'self' ;style-src", "script-src 'self' 'sha256-a' 'sha256-b' ;style-src 'sha256-c'"},
        {"SCRIPT-SRC 'self'", "SCRIPT-SRC 'self' 'sha256-a' 'sha256-b'"},
        {"script-src-elem 'self'; default-src 'none'", "script-src-elem 'self'; default-src 'none'"},
        {"default-src 'self'", "default-src 'self'"},  // no directive is invented
        {"", ""},
    };
    for (const auto& [policy, served] : cases) {
        SCOPED_TRACE(policy);
        EXPECT_EQ(policy_with_hashes(policy, hashes), served);
    }
    // With no hashes, the real policy comes back unchanged.
    EXPECT_EQ(policy_with_hashes(kContentSecurityPolicy, {}), kContentSecurityPolicy);
}

}  // namespace
}  // namespace zelvora
