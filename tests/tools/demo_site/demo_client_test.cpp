#include "demo_site/demo_client.hpp"

#include "engine/catalogue/manifest_validation.hpp"
#include "engine/hashing/sha256.hpp"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// The demo site must publish a catalogue the launcher accepts, and objects that match it.
TEST(DemoClient, CatalogueIsValidAndObjectsMatchTheirDigests) {
    const demo::DemoClient client = demo::make_demo_client("https://127.0.0.1:48443/mirror/");
    auto read = parse_manifest(client.catalogue_json);
    ASSERT_TRUE(read) << read.error();
    auto manifest = validate_manifest(std::move(read).value(), "https://127.0.0.1:48443/updater/");
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->sources.size(), 2u);
    for (const Entry& entry : manifest->files) {
        auto object = client.objects.find(entry.sha256);
        ASSERT_NE(object, client.objects.end()) << entry.path;
        EXPECT_EQ(object->second.size(), entry.size);
        EXPECT_EQ(sha256_hex(object->second), entry.sha256);
    }
}

}  // namespace
}  // namespace zelvora
