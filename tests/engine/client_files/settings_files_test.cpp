// The client's settings files, the legacy files and the settings-migration test.

#include "engine/client_files/settings_files.hpp"

#include "engine/game_folder/game_path.hpp"
#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// Checks the settings-file rules: which catalogue paths count as settings, how text splits into
// rows, how leftover legacy files are gathered for cleanup, and when settings must be migrated.
// take_text_row and count_text_rows are checked against the stored LEGACY_FILES list.
// collect_legacy_items walks those rows in a game folder and adds each row's lowered path to the
// caller's set. settings_migration_needed looks at which settings files exist, and it can only
// answer true or fail when the catalogue lists system/L2Client.ini. catalogue builds entries with
// size 1 and a fixed 64-character string, since only the paths matter here.
std::vector<Entry> catalogue(std::initializer_list<std::string_view> paths) {
    std::vector<Entry> files;
    for (std::string_view path : paths) files.push_back(Entry{std::string(path), 1, std::string(64, '0')});
    return files;
}

// ---- the lists ----

TEST(SettingsFiles, RecognisesSettingsPathsIgnoringAsciiCaseOnly) {
    struct Case {
        std::string_view path;
        bool settings;
    };
    // Account files never count as settings paths. A trailing space, a backslash, a missing
    // folder, an added suffix or a deeper path all fail the match.
    const Case cases[] = {
        {"system/option.ini", true},
        {"System/Option.INI", true},
        {"SYSTEM/ACP.INI", true},
        {"ZelvoraL2Client.ini", true},
        {"system/L2Client.ini", true},
        {"system/ZelvoraL2Client.ini", true},
        {"system/L2CompiledShader.bin", true},
        {"system/L2Accounts.ini", false},  // account settings are never catalogue files
        {"ZelvoraL2Accounts.ini", false},
        {"system/option.ini ", false},
        {"system\\option.ini", false},
        {"option.ini", false},
        {"system/option.ini.bak", false},
        {"zelvoral2client.ini/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(is_settings_path(c.path), c.settings);
    }
}

TEST(SettingsFiles, SplitsTextIntoRows) {
    struct Case {
        std::string_view text;
        std::vector<std::string_view> rows;
    };
    // Empty rows never come back from take_text_row: leading CR LF pairs and repeated LFs are
    // skipped. An empty row therefore marks the end of the text, which is what stops the loop
    // below.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"\r\n\r\na\n\n\nb\r\n", {"a", "b"}},
        {"a\rb\r\n", {"a\rb"}},  // only the CR before a LF ends a row
        {"a\r", {"a\r"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        std::vector<std::string_view> rows;
        std::string_view rest = c.text;
        for (std::string_view row = take_text_row(rest); !row.empty(); row = take_text_row(rest)) rows.push_back(row);
        EXPECT_EQ(rows, c.rows);
        // count_text_rows must agree with the rows the loop took, including 0 for empty text.
        EXPECT_EQ(count_text_rows(c.text), c.rows.size());
    }

    // The stored list is exactly its rows, each with CR LF, in the order given.
    std::string joined;
    for (std::string_view row : kLegacyFileRows) joined.append(row).append("\r\n");
    EXPECT_EQ(joined, LEGACY_FILES);
    // Checking the first row, the thirteenth and the last catches a reordered or shortened list.
    EXPECT_EQ(kLegacyFileRows.front(), "README_ZELVORA.txt");
    EXPECT_EQ(kLegacyFileRows[12], "system/Dat/README.txt");
    EXPECT_EQ(kLegacyFileRows.back(), "ThornmereAccounts.ini");
}

// ---- legacy items ----

class LegacyItemsTest : public ::testing::Test {
protected:
    // As in the other fixtures, scratch is built before game because it is declared first.
    LegacyItemsTest() : game(scratch / "game") { fs::create_directories(game); }

    testing::ScratchFolder scratch;
    fs::path game;
};

TEST_F(LegacyItemsTest, CollectsRegularFilesThatTheCatalogueDoesNotList) {
    write_file(game / "README_ZELVORA.txt", "old");
    write_file(game / "system/Dat/README.txt", "listed by the catalogue");
    write_file(game / "system/Dat/en/FlashConfig.txt", "old");
    write_file(game / "system/ThornmereUI.ini", "old");
    fs::create_directories(game / "system/Dat/ru");
    // A FIFO, a folder, a file behind a linked folder and a link at the leaf all sit at listed
    // names, and none of them may be collected.
    ASSERT_EQ(::mkfifo((game / "system/Dat/ru/SysString-ru.txt").c_str(), 0600), 0);
    fs::create_directories(game / "ThornmereClient.ini");  // a folder
    write_file(scratch / "outside/ThornmereUI.utx", "outside");
    fs::create_directory_symlink(scratch / "outside", game / "SysTextures");          // a link on the way
    fs::create_symlink(game / "README_ZELVORA.txt", game / "ThornmereAccounts.ini");  // a link at the leaf

    // system/dat/readme.txt marks that row as listed, so README.txt stays out of the items
    // although the file exists. Rows are matched against the set in lowered form.
    std::unordered_set<std::string> lower_paths{"system/dat/readme.txt", "system/l2.exe"};
    const std::vector<CleanupItem> items = collect_legacy_items(game, lower_paths);

    const std::vector<CleanupItem> expected{
        {"README_ZELVORA.txt", std::nullopt},
        {"system/Dat/en/FlashConfig.txt", std::nullopt},
        {"system/ThornmereUI.ini", std::nullopt},
    };
    // Items keep each row's own case and the list order, and none carries a second value.
    EXPECT_EQ(items, expected);
    // Every row joins the set, so the journal step never takes one up again.
    EXPECT_EQ(lower_paths.size(), 2 + kLegacyFileRows.size() - 1);
    // The count is the 2 starting paths plus every row, less one for system/dat/readme.txt already
    // present. The row behind the SysTextures link joins too, although nothing was collected
    // there.
    EXPECT_TRUE(lower_paths.contains("systextures/thornmereui.utx"));
    EXPECT_TRUE(lower_paths.contains("readme_zelvora.txt"));
}

TEST_F(LegacyItemsTest, AMissingOrBlockedFolderGivesNoItems) {
    write_file(game / "README_ZELVORA.txt", "old");
    fs::create_directory_symlink(game, scratch / "game-link");
    // A missing folder and a game folder reached through a link both give no items, yet every row
    // still joins the set.
    for (const fs::path& folder : {scratch / "missing", scratch / "game-link"}) {
        SCOPED_TRACE(folder.string());
        std::unordered_set<std::string> lower_paths;
        EXPECT_TRUE(collect_legacy_items(folder, lower_paths).empty());
        EXPECT_EQ(lower_paths.size(), kLegacyFileRows.size());
    }
}

// ---- the settings-migration flag ----

TEST(SettingsMigration, DependsOnTheCatalogueAndWhichSettingsFilesExist) {
    const std::vector<Entry> listed = catalogue({"system/l2.exe", "SYSTEM/l2client.INI"});
    // listed names the client file in other letter case. unlisted has only near misses, a .bak
    // suffix and a root-level name, so the flag stays false even when all six files exist.
    const std::vector<Entry> unlisted = catalogue({"system/l2.exe", "system/L2Client.ini.bak", "L2Client.ini"});
    const std::vector<std::string_view> all_six{kClientIniPath,
                                                kAccountsIniPath,
                                                kRootZelvoraClientIniPath,
                                                kRootZelvoraAccountsIniPath,
                                                kSystemZelvoraClientIniPath,
                                                kSystemZelvoraAccountsIniPath};
    struct Case {
        std::string_view name;
        const std::vector<Entry>* files;
        std::vector<std::string_view> present;
        bool expected;
    };
    // A root Zelvora copy always calls for migration. A system Zelvora copy does so only while its
    // current file is missing, and with both system copies one missing current file is enough.
    const Case cases[] = {
        {"catalogue without system/L2Client.ini", &unlisted, all_six, false},
        {"no settings files", &listed, {}, false},
        {"only the current files", &listed, {kClientIniPath, kAccountsIniPath}, false},
        {"root client copy", &listed, {kClientIniPath, kAccountsIniPath, kRootZelvoraClientIniPath}, true},
        {"root accounts copy", &listed, {kClientIniPath, kAccountsIniPath, kRootZelvoraAccountsIniPath}, true},
        {"system client copy without current", &listed, {kSystemZelvoraClientIniPath}, true},
        {"system client copy with current", &listed, {kClientIniPath, kSystemZelvoraClientIniPath}, false},
        {"system accounts copy without current", &listed, {kSystemZelvoraAccountsIniPath}, true},
        {"system accounts copy with current", &listed, {kAccountsIniPath, kSystemZelvoraAccountsIniPath}, false},
        {"both system copies, current client only",
         &listed,
         {kClientIniPath, kSystemZelvoraClientIniPath, kSystemZelvoraAccountsIniPath},
         true},
        {"every file", &listed, all_six, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        testing::ScratchFolder folder;
        fs::create_directories(folder / "system");
        // Each case builds a fresh folder with system/ made first, and every present file gets the
        // same small content, since only existence matters.
        for (std::string_view relative : c.present) write_file(folder / relative, "[client]");
        auto needed = settings_migration_needed(folder.path(), *c.files);
        ASSERT_TRUE(needed) << needed.error();
        EXPECT_EQ(*needed, c.expected);
    }
}

TEST(SettingsMigration, ABlockedSettingsPathFailsTheCheckWheneverTheCatalogueListsTheClientFile) {
    const std::vector<Entry> listed = catalogue({"system/L2Client.ini"});
    testing::ScratchFolder folder;
    const fs::path game = folder / "game";
    // The root client copy alone would answer true, so getting an error proves the blocked
    // accounts path outweighs it.
    write_file(game / kRootZelvoraClientIniPath, "[client]");  // would decide on its own
    fs::create_directories(game / kAccountsIniPath);           // a folder where a file belongs

    EXPECT_EQ(settings_migration_needed(game, listed).error(), path_blocked_text(kAccountsIniPath));
    // With a catalogue lacking the client file, the same blocked folder yields false without an
    // error.
    EXPECT_FALSE(settings_migration_needed(game, catalogue({"system/l2.exe"})).value());

    fs::remove(game / kAccountsIniPath);
    // A link at the root accounts name blocks the check just as a folder does.
    fs::create_symlink(game / kRootZelvoraClientIniPath, game / kRootZelvoraAccountsIniPath);
    EXPECT_EQ(settings_migration_needed(game, listed).error(), path_blocked_text(kRootZelvoraAccountsIniPath));

    fs::create_directory_symlink(game, folder / "game-link");
    EXPECT_EQ(settings_migration_needed(folder / "game-link", listed).error(), kInvalidGameFolderText);
    // A linked game folder fails as a whole, while a missing one simply needs no migration.
    EXPECT_FALSE(settings_migration_needed(folder / "missing", listed).value());
}

TEST(SettingsMigration, OnlyAFileWhoseWholePathMatchesListsTheClientSettings) {
    // ASCII case is ignored but the whole path must match: a suffix or an extra leading folder
    // fails, and an empty catalogue lists nothing.
    EXPECT_TRUE(catalogue_lists_client_ini(catalogue({"a.dat", "System/L2CLIENT.ini"})));
    EXPECT_FALSE(catalogue_lists_client_ini(catalogue({"system/L2Client.ini.bak", "x/system/L2Client.ini"})));
    EXPECT_FALSE(catalogue_lists_client_ini({}));
}

}  // namespace
}  // namespace zelvora
