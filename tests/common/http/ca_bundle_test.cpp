// The root certificates built into the program.

#include "common/http/ca_bundle.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace zelvora {
namespace {

// The bundle must be over 100,000 bytes and start with a certificate marker. Each search resumes
// one past the last hit, so every marker is counted once, and more than 100 are required.
TEST(BuiltinRoots, AreDebiansMozillaBundle) {
    auto roots = builtin_root_certificates();
    ASSERT_GT(roots.size(), 100'000u);
    EXPECT_EQ(roots.substr(0, 27), "-----BEGIN CERTIFICATE-----");
    std::size_t certificates = 0;
    for (auto at = roots.find("-----BEGIN CERTIFICATE-----"); at != std::string_view::npos;
         at = roots.find("-----BEGIN CERTIFICATE-----", at + 1)) {
        ++certificates;
    }
    EXPECT_GT(certificates, 100u);
}

}  // namespace
}  // namespace zelvora
