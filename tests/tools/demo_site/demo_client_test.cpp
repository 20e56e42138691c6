#include "demo_site/demo_client.hpp"

#include "common/text/text_case.hpp"
#include "engine/catalogue/manifest_fetch.hpp"
#include "engine/catalogue/manifest_validation.hpp"
#include "engine/check/folder_check.hpp"
#include "engine/client_files/client_language.hpp"
#include "engine/hashing/sha256.hpp"
#include "engine/update_run/download.hpp"
#include "engine/update_run/update_run.hpp"
#include "platform/files/file_test_support.hpp"
#include "support/file_contents.hpp"
#include "support/https_test_server.hpp"
#include "support/recording_progress_sink.hpp"
#include "support/test_server_site.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

using test_support::HttpsTestServer;
using test_support::ScriptedReply;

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

// The language code of the catalogue's "system/dat/<code>/<name>" with this digest; "none" when
// no variant has it.
std::string variant_with(const demo::DemoClient& client, const std::string& name, const std::string& digest) {
    const nlohmann::json catalogue = nlohmann::json::parse(client.catalogue_json);
    for (const auto& file : catalogue.at("files")) {
        const std::string path = file.at("path");
        for (std::string_view code : LANGUAGES) {
            if (path == "system/dat/" + std::string(code) + "/" + name && file.at("sha256") == digest) {
                return std::string(code);
            }
        }
    }
    return "none";
}

// The demo lists its files as a folder listing on a case-folding file system gives them: A to
// Z with ASCII letter case folded, so the variant folders and a live file come before the
// settings file that names the language.
TEST(DemoClient, CatalogueIsListedAToZWithCaseFolded) {
    const demo::DemoClient client = demo::make_demo_client("https://127.0.0.1:48443/mirror/");
    const nlohmann::json catalogue = nlohmann::json::parse(client.catalogue_json);
    std::vector<std::string> paths;
    for (const auto& file : catalogue.at("files")) paths.push_back(file.at("path"));
    for (std::size_t i = 1; i < paths.size(); ++i) {
        EXPECT_LT(ascii_lower(paths[i - 1]), ascii_lower(paths[i])) << paths[i - 1] << " before " << paths[i];
    }
    auto position = [&](std::string_view path) { return std::find(paths.begin(), paths.end(), path) - paths.begin(); };
    EXPECT_LT(position("system/dat/uk/sysstring-e.dat"), position("system/L2Client.ini"));
    EXPECT_LT(position("system/ActionName-e.dat"), position("system/L2Client.ini"));
}

// The demo client as a player gets it: the real checks and updates of an empty folder against a
// server that publishes it the way the demo site does. Its settings file names Ukrainian in the
// form the launcher reads, so the live "system/sysstring-e.dat" and "system/ActionName-e.dat"
// end up the Ukrainian variants, although the catalogue lists the second before the settings.
// An empty folder has no settings file yet, so the first check counts the client as Russian; the
// update installs the settings file itself, and with it the Ukrainian variants, in one run.
TEST(DemoClient, DownloadedClientHoldsTheVariantOfItsSettingsLanguage) {
    HttpsTestServer server;
    const demo::DemoClient client = demo::make_demo_client(server.url("/mirror/"));
    server.route("/updater/manifest.json", ScriptedReply::text(200, client.catalogue_json));
    for (const auto& [digest, content] : client.objects) {
        server.route("/updater/objects/" + digest, ScriptedReply::text(200, content));
        server.route("/mirror/objects/" + digest, ScriptedReply::text(200, content));
    }
    testing::ScratchFolder scratch;
    const std::filesystem::path folder = scratch / "game";
    std::filesystem::create_directories(folder);
    const SiteSettings site = test_support::test_server_site(server);
    testing::RecordingProgressSink progress;
    std::atomic<std::uint64_t> selected_source{0};
    UpdateEnvironment environment;
    environment.site = site;
    // A full check, then the update of what it found; the update's failure as the page's text.
    auto check_and_update = [&]() -> std::string {
        auto manifest = fetch_manifest(false, site);
        if (!manifest) return "catalogue: " + manifest.error();
        auto check = full_check(folder, std::move(manifest).value(), {}, progress);
        if (!check) return "check: " + check.error();
        auto updated = run_update(*check, selected_source, {}, progress, environment);
        return updated ? "done" : page_text(updated.error());
    };

    EXPECT_EQ(check_and_update(), "done");
    auto manifest = fetch_manifest(false, site);
    ASSERT_TRUE(manifest) << manifest.error();
    auto again = full_check(folder, std::move(manifest).value(), {}, progress);
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(again->needed_items.empty());

    auto language = detect_client_language(folder);
    ASSERT_TRUE(language) << language.error();
    EXPECT_EQ(std::string(LANGUAGES.at(*language)), "uk");
    for (const auto& [live, name] : {std::pair{"system/sysstring-e.dat", "sysstring-e.dat"},
                                     std::pair{"system/ActionName-e.dat", "actionname-e.dat"}}) {
        EXPECT_EQ(variant_with(client, name, sha256_hex(testing::read_file(folder / live))), "uk") << live;
    }
}

}  // namespace
}  // namespace zelvora
