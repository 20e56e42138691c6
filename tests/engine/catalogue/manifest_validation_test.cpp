#include "engine/catalogue/manifest_validation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora {
namespace {

const std::string kBase = "https://zelvora.com/updater/";
const std::string kDigest(64, 'a');
const std::string kVersion = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

Entry entry(std::string path, std::uint64_t size = 1) { return Entry{std::move(path), size, kDigest}; }

Manifest catalogue(std::vector<Entry> extra = {}) {
    Manifest m;
    m.schema = 1;
    m.version = kVersion;
    m.launch = "system/l2.exe";
    m.files.push_back(entry("system/l2.exe"));
    for (auto& e : extra) m.files.push_back(std::move(e));
    return m;
}

std::string message_of(const Manifest& m) {
    auto result = validate_manifest(m, kBase);
    return result ? std::string("ok") : result.error();
}

using namespace catalogue_message;

struct Case {
    const char* name;
    Manifest manifest;
    std::string_view expected;  // "ok" or the message
};

TEST(ManifestValidation, MessagesAndTheOrderInWhichTheyWin) {
    auto with = [](auto change) {
        Manifest m = catalogue();
        change(m);
        return m;
    };
    const std::string max_half = std::to_string(MAX_CLIENT_BYTES / 2);
    const std::vector<Case> cases = {
        {"valid", catalogue({entry("Data/a.txt"), entry("data/b.txt")}), "ok"},
        {"schema 2", with([](Manifest& m) { m.schema = 2; }), kUnknownStructure},
        {"version of 36 hyphens", with([](Manifest& m) { m.version = std::string(36, '-'); }), "ok"},
        {"version of upper-case hex", with([](Manifest& m) { m.version = std::string(36, 'F'); }), "ok"},
        {"version of 35", with([](Manifest& m) { m.version.pop_back(); }), kUnknownStructure},
        {"version of 37", with([](Manifest& m) { m.version += 'a'; }), kUnknownStructure},
        {"version with g", with([](Manifest& m) { m.version[3] = 'g'; }), kUnknownStructure},
        {"launch elsewhere", with([](Manifest& m) { m.launch = "system/l3.exe"; }), kUnknownStructure},
        {"launch upper case, entry upper case",
         with([](Manifest& m) { m.launch = m.files[0].path = "SYSTEM/L2.EXE"; }), "ok"},
        {"launch upper case, entry lower case", with([](Manifest& m) { m.launch = "SYSTEM/L2.EXE"; }),
         kSizeOrLaunch},
        {"no files", with([](Manifest& m) { m.files.clear(); }), kUnknownStructure},
        {"structure wins over a bad path",
         with([](Manifest& m) { m.schema = 0; m.files.push_back(entry("../x")); }), kUnknownStructure},
        {"bad path", catalogue({entry("a/../b")}), kInvalidEntry},
        {"repeated path in other case", catalogue({entry("Data/a.txt"), entry("data/A.TXT")}), kInvalidEntry},
        {"repeated path in Cyrillic case", catalogue({entry("Дані/файл"), entry("дані/ФАЙЛ")}), kInvalidEntry},
        {"upper-case digest", with([](Manifest& m) { m.files[0].sha256[5] = 'A'; }), kInvalidEntry},
        {"short digest", with([](Manifest& m) { m.files[0].sha256.pop_back(); }), kInvalidEntry},
        {"conflict in other case", catalogue({entry("a/b"), entry("A/B/c")}), kPathConflict},
        {"file beside its folder", catalogue({entry("a/x"), entry("a")}), kPathConflict},
        {"Data beside data/x", catalogue({entry("Data"), entry("data/x")}), kPathConflict},
        {"conflict through Unicode case", catalogue({entry("ДАНІ"), entry("дані/x")}), kPathConflict},
        {"repeat mixing ASCII and Cyrillic case", catalogue({entry("Data/Ж.txt"), entry("data/ж.TXT")}), kInvalidEntry},
        {"a/b beside a/bc", catalogue({entry("a/b"), entry("a/bc")}), "ok"},
        {"invalid entry wins over a conflict", catalogue({entry("a"), entry("a/b"), entry("c:d")}), kInvalidEntry},
        {"total exactly the limit",
         with([](Manifest& m) { m.files[0].size = MAX_CLIENT_BYTES - 1; m.files.push_back(entry("b", 1)); }),
         "ok"},
        {"total one byte over",
         with([](Manifest& m) { m.files[0].size = MAX_CLIENT_BYTES; m.files.push_back(entry("b", 1)); }),
         kSizeOrLaunch},
        {"conflict wins over the size",
         with([](Manifest& m) { m.files[0].size = MAX_CLIENT_BYTES + 1; m.files.push_back(entry("system/l2.exe/x")); }),
         kPathConflict},
        {"overflow stops before later entries",
         catalogue({entry("big", UINT64_MAX), entry("bad/../path")}), kSizeOverflow},
        {"bad entry before the overflow wins",
         catalogue({entry("bad/../path"), entry("big", UINT64_MAX)}), kInvalidEntry},
        {"protected entry still conflicts", catalogue({entry("x.log"), entry("x.log/a")}), kPathConflict},
        {"latest patch in other case",
         with([](Manifest& m) { m.latest_patch_files = {"SYSTEM/l2.exe"}; }), kInvalidLatestPatch},
        {"latest patch repeated",
         with([](Manifest& m) { m.latest_patch_files = {"system/l2.exe", "system/l2.exe"}; }), kInvalidLatestPatch},
        {"latest patch names a protected entry",
         with([](Manifest& m) {
             m.files.push_back(entry("system/L2Accounts.ini"));
             m.latest_patch_files = {"system/L2Accounts.ini"};
         }),
         kInvalidLatestPatch},
        {"latest patch valid", with([](Manifest& m) { m.latest_patch_files = {"system/l2.exe"}; }), "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(message_of(c.manifest), c.expected);
    }
}

TEST(ManifestValidation, FileCountLimits) {
    Manifest m = catalogue();
    for (std::size_t i = 1; i < MAX_CATALOGUE_FILES; ++i) m.files.push_back(entry("f/" + std::to_string(i)));
    EXPECT_EQ(message_of(m), "ok");
    m.files.push_back(entry("one-more"));
    EXPECT_EQ(message_of(m), kUnknownStructure);
}

TEST(ManifestValidation, DropsProtectedEntriesKeepingOrder) {
    Manifest m = catalogue({entry("b.txt"), entry("system/L2Accounts.ini"), entry("logs/x.LOG"),
                            entry("a.txt"), entry("Screenshots/1.png"), entry("screenshot.png")});
    auto result = validate_manifest(m, kBase);
    ASSERT_TRUE(result) << result.error();
    std::vector<std::string> paths;
    for (const Entry& e : result->files) paths.push_back(e.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"system/l2.exe", "b.txt", "a.txt", "screenshot.png"}));
}

TEST(ManifestValidation, SourcesAreFilteredAndTheBuiltInOneComesFirst) {
    Manifest m = catalogue();
    m.sources = {
        {"mirror", "https://a.example/x/"},
        {std::string(256, 'n'), "https://b.example/"},
        {"plain http", "http://c.example/"},
        {"user", "https://u@d.example/"},
        {"password", "https://:p@d.example/"},
        {"bare query", "https://e.example/x/?"},
        {"bare fragment", "https://e.example/x/#"},
        {"no slash", "https://f.example/x"},
        {"", "https://g.example/"},
        {"built-in again", kBase},
        {"built-in other case", "https://ZELVORA.com/updater/"},
        {"origin alone", "https://h.example"},
        {"same url twice", "https://a.example/x/"},
        {std::string(255, 'n'), "  https://i.example/y/  "},
        {"not a url", "https://exa mple/"},
    };
    auto result = validate_manifest(m, kBase);
    ASSERT_TRUE(result) << result.error();
    const std::vector<Source> expected = {
        {"ZELVORA", kBase},
        {"mirror", "https://a.example/x/"},
        {"built-in other case", "https://ZELVORA.com/updater/"},
        {"origin alone", "https://h.example"},
        {"same url twice", "https://a.example/x/"},
        {std::string(255, 'n'), "  https://i.example/y/  "},
    };
    EXPECT_EQ(result->sources, expected);
}

TEST(ManifestValidation, KeepsAtMostEightSources) {
    Manifest m = catalogue();
    for (int i = 0; i < 10; ++i) m.sources.push_back({"s" + std::to_string(i), "https://s" + std::to_string(i) + ".example/"});
    auto result = validate_manifest(m, kBase);
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->sources.size(), MAX_SOURCES);
    EXPECT_EQ(result->sources.front().name, "ZELVORA");
    EXPECT_EQ(result->sources.back().name, "s6");
}

}  // namespace
}  // namespace zelvora
