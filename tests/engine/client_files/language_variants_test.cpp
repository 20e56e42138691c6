// Language variants of the live ".dat" files: the path rules, the look-ups and the choice of
// the variant to install.

#include "engine/client_files/language_variants.hpp"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// Checks how language variants of live .dat files are found and chosen. A live path is
// system/<name>.dat, matched ignoring ASCII case, and its variants sit at
// system/dat/<lang>/<name>.dat for ru, en and uk. map_catalogue_paths keys the catalogue by its
// ASCII-lowered paths, keeping the last entry for each key. live_file_variants uses that map to
// list the candidates in the order ru, en, uk and to pick the client's language, falling back
// along that order. entry builds an Entry whose 64-character string depends on size, so entries
// made with different sizes differ.
Entry entry(std::string path, std::uint64_t size = 1) {
    // size % 6 picks the fill letter: size 1 gives 'b', size 2 gives 'c', and equal sizes give
    // equal strings.
    return Entry{std::move(path), size, std::string(64, static_cast<char>('a' + size % 6))};
}

// Candidate lists are compared by path only, leaving the other fields to the equality checks
// elsewhere.
std::vector<std::string> paths_of(const std::vector<Entry>& entries) {
    std::vector<std::string> paths;
    for (const Entry& e : entries) paths.push_back(e.path);
    return paths;
}

TEST(LanguageVariants, TellsLiveDatPathsByAsciiRules) {
    struct Case {
        std::string_view path;
        bool live;
    };
    // "system/.dat" is the shortest live path at 11 bytes, 7 for "system/" plus 4 for ".dat".
    // Nested folders, backslashes, a leading slash or segment, and trailing text all fail.
    const Case cases[] = {
        {"system/x.dat", true},      {"System/Foo.DAT", true},    {"SYSTEM/L2.Dat", true},
        {"system/.dat", true},   // 11 bytes: the shortest
        {"system/dat", false},   // 10 bytes
        {"system/x.da", false},  // 11 bytes, wrong ending
        {"system/sub/x.dat", false}, {"system/a/b.dat", false},   {"system/x.dat/", false},
        {"system\\x.dat", false},    {"systems/x.dat", false},    {"/system/x.dat", false},
        {"x/system/x.dat", false},   {"system/x.dat.bak", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(is_live_dat_path(c.path), c.live);
    }
}

TEST(LanguageVariants, MapsAVariantPathToItsLivePath) {
    struct Case {
        std::string_view variant;
        std::optional<std::string_view> live;
    };
    // Only the lowercase folders ru, en and uk under the exact prefix system/dat/ map. The name
    // must end in lowercase .dat with no further slash, and it becomes system/<name> unchanged.
    const Case cases[] = {
        {"system/dat/ru/x.dat", "system/x.dat"}, {"system/dat/en/interface.dat", "system/interface.dat"},
        {"system/dat/uk/.dat", "system/.dat"},   {"system/dat/ru/.dat", "system/.dat"},
        {"system/dat/de/x.dat", std::nullopt},   {"system/dat/rus/x.dat", std::nullopt},
        {"system/dat/RU/x.dat", std::nullopt},  // compared as it stands
        {"system/dat/ru/x.DAT", std::nullopt},   {"system/dat/ru/a/b.dat", std::nullopt},
        {"system/dat/ru/", std::nullopt},        {"system/dat/ru/dat", std::nullopt},
        {"system/dat/ru", std::nullopt},         {"system/dat/", std::nullopt},
        {"system/dat//x.dat", std::nullopt},     {"system/dat/ru/x.txt", std::nullopt},
        {"System/dat/ru/x.dat", std::nullopt},   {"system/data/ru/x.dat", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant));
        auto live = variant_live_path(c.variant);
        if (c.live) {
            ASSERT_TRUE(live);
            EXPECT_EQ(*live, *c.live);
        } else {
            // The streamed *live is evaluated only when the expectation fails, that is, when live
            // holds a value, so an empty optional is never dereferenced.
            EXPECT_FALSE(live) << *live;
        }
    }
}

TEST(LanguageVariants, CataloguePathMapFoldsAsciiOnlyAndKeepsTheLastEntry) {
    // System/A.dat and system/a.DAT lower to one key and the later entry wins. The two-byte Ä and
    // ä differ beyond ASCII and keep separate keys, which gives 3 in all.
    const std::vector<Entry> files{
        entry("System/A.dat", 1), entry("system/a.DAT", 2), entry("system/\xC3\x84.dat", 3),
        entry("system/\xC3\xA4.dat", 4),  // Ä and ä stay two keys
    };
    const CataloguePathMap map = map_catalogue_paths(files);
    EXPECT_EQ(map.size(), 3u);
    // The map holds pointers into files, so files must outlive it.
    EXPECT_EQ(map.at("system/a.dat"), &files[1]);
    EXPECT_EQ(map.at("system/\xC3\x84.dat"), &files[2]);
    EXPECT_EQ(map.at("system/\xC3\xA4.dat"), &files[3]);
}

// files is declared before map, so map_catalogue_paths sees the finished vector, and the pointers
// in map refer to these members.
class LiveFileVariantsTest : public ::testing::Test {
protected:
    // Variants listed in catalogue order uk, ru, en, written in mixed case; one entry a line.
    // clang-format off
    const std::vector<Entry> files{
        entry("System/Foo.DAT", 1),
        entry("system/dat/uk/foo.dat", 2),
        entry("system/all.dat", 1),
        entry("system/dat/uk/all.dat", 3),
        entry("System/Dat/RU/All.dat", 4),
        entry("system/dat/en/all.dat", 5),
        entry("system/pair.dat", 1),
        entry("system/dat/uk/pair.dat", 2),
        entry("system/dat/en/pair.dat", 3),
        entry("system/plain.dat", 1),
        entry("system/\xE2\x84\xAA.dat", 1),  // KELVIN SIGN: Unicode folds it to k, ASCII does not
        entry("system/dat/ru/k.dat", 2),
        entry("system/sub/x.dat", 1),
        entry("system/dat/ru/sub/x.dat", 2),
        entry("system/orphan.txt", 1),
        entry("system/dat/ru/orphan.txt", 2),
    };
    // clang-format on
    const CataloguePathMap map = map_catalogue_paths(files);
};

TEST_F(LiveFileVariantsTest, ListsTheCandidatesInLanguageOrderAndPrefersTheClientLanguage) {
    struct Case {
        std::string_view path;
        ClientLanguage language;
        std::vector<std::string> candidates;  // empty: no variants
        std::string_view preferred;
    };
    // Language 7 names no language and falls back to ru, the first candidate. SYSTEM/ALL.DAT finds
    // the same variants as system/all.dat. The Kelvin sign file gets none, because
    // system/dat/ru/k.dat would match it only under Unicode folding.
    const Case cases[] = {
        {"System/Foo.DAT", 0, {"system/dat/uk/foo.dat"}, "system/dat/uk/foo.dat"},
        {"system/all.dat",
         0,
         {"System/Dat/RU/All.dat", "system/dat/en/all.dat", "system/dat/uk/all.dat"},
         "System/Dat/RU/All.dat"},
        {"SYSTEM/ALL.DAT",
         1,
         {"System/Dat/RU/All.dat", "system/dat/en/all.dat", "system/dat/uk/all.dat"},
         "system/dat/en/all.dat"},
        {"system/all.dat",
         2,
         {"System/Dat/RU/All.dat", "system/dat/en/all.dat", "system/dat/uk/all.dat"},
         "system/dat/uk/all.dat"},
        {"system/all.dat",
         7,
         {"System/Dat/RU/All.dat", "system/dat/en/all.dat", "system/dat/uk/all.dat"},
         "System/Dat/RU/All.dat"},
        // Missing "ru": the fallback goes on to "en", then "uk".
        {"system/pair.dat", 0, {"system/dat/en/pair.dat", "system/dat/uk/pair.dat"}, "system/dat/en/pair.dat"},
        {"system/pair.dat", 2, {"system/dat/en/pair.dat", "system/dat/uk/pair.dat"}, "system/dat/uk/pair.dat"},
        {"system/plain.dat", 0, {}, ""},
        {"system/\xE2\x84\xAA.dat", 0, {}, ""},
        {"system/sub/x.dat", 0, {}, ""},  // not a live path, whatever the catalogue lists
        {"system/orphan.txt", 0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " language " + std::to_string(c.language));
        auto variants = live_file_variants(map, c.path, c.language);
        // An empty list in a case means live_file_variants returns no value at all, not an empty
        // candidate list.
        if (c.candidates.empty()) {
            EXPECT_FALSE(variants);
            continue;
        }
        ASSERT_TRUE(variants);
        EXPECT_EQ(paths_of(variants->candidates), c.candidates);
        EXPECT_EQ(variants->preferred.path, c.preferred);
        // The candidates alone lead to the same variant, as the update run finds it again.
        EXPECT_EQ(preferred_candidate(variants->candidates, c.language).path, c.preferred);
    }
}

TEST_F(LiveFileVariantsTest, LooksUpEachLanguageWithAnAlreadyLoweredName) {
    // Slots are indexed by language number: pair.dat has no ru entry, so slot 0 is null, en is
    // files[8] and uk is files[7].
    const VariantLookups pair = variant_entries_by_language(map, "pair.dat");
    EXPECT_EQ(pair[0], nullptr);
    EXPECT_EQ(pair[1], &files[8]);
    EXPECT_EQ(pair[2], &files[7]);
    EXPECT_EQ(variant_entry_lookup(map, "ru", "all.dat"), &files[4]);
    // Lowering is the caller's task here: the mixed-case name finds nothing even though the map
    // key exists.
    EXPECT_EQ(variant_entry_lookup(map, "ru", "All.dat"), nullptr);  // the name is not lowered here

    // Candidates are copies: they outlive the catalogue.
    const std::vector<Entry> copies = collect_variant_entries(pair);
    // Copies follow slot order and skip null slots, so en comes before uk.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], files[8]);
    EXPECT_EQ(copies[1], files[7]);

    const VariantLookups none{};
    // An all-null lookup gives no copies and no preferred variant, whatever the language.
    EXPECT_TRUE(collect_variant_entries(none).empty());
    EXPECT_EQ(preferred_variant(none, 1), nullptr);
}

}  // namespace
}  // namespace zelvora
