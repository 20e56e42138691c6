/*
 * Exercises the migration of old product-prefixed settings files to their current names under
 * "system/". migrate_settings_file copies one pair. migrate_client_settings runs the client pair,
 * then the accounts pair. remove_legacy_root_settings deletes root copies whose current file
 * already exists. Each test builds a scratch game folder and may inject faults keyed by file
 * operation and entry name. It then checks the files left behind, the error's text or kind, and
 * that no ".tmp" file remains. Copies go through a temporary file that is created, written, synced
 * and moved into place, so a failure at any of these steps must remove it.
 */
#include "engine/update_run/settings_migration.hpp"

#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::exists_no_follow;
using testing::InjectedFaults;
using testing::kAnyTempFile;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

class SettingsMigration : public ::testing::Test {
protected:
    // The game folder sits inside the scratch folder, so links can point outside it.
    SettingsMigration() { fs::create_directories(folder()); }

    fs::path folder() const { return scratch / "game"; }
    fs::path at(std::string_view relative) const { return folder() / relative; }

    // Names in the folder that look like temporary files, anywhere below it.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder())) {
            // Matched only by the ".tmp" prefix of the file name.
            if (entry.path().filename().string().starts_with(".tmp")) names.push_back(entry.path().string());
        }
        return names;
    }

    ScratchFolder scratch;
};

TEST_F(SettingsMigration, RootCopyWinsAndEveryOldFileStays) {
    std::string large(20'000, '\0');  // more than the copy buffer, with every byte value
    // Multiplying by 7, an odd number, walks all 256 residues within every 256 bytes.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
    write_file(at("ZelvoraL2Client.ini"), large);
    write_file(at("system/ZelvoraL2Client.ini"), "system copy");
    write_file(at("system/ZelvoraL2Accounts.ini"), "accounts");

    auto migrated = migrate_client_settings(folder());
    ASSERT_TRUE(migrated) << page_text(migrated.error());
    // The root copy wins over the "system/" copy. Old files are copied, not moved, so all of them
    // stay.
    EXPECT_EQ(read_file(at("system/L2Client.ini")), large);
    // With no root accounts copy, the "system/" one is the source.
    EXPECT_EQ(read_file(at("system/L2Accounts.ini")), "accounts");
    EXPECT_EQ(read_file(at("ZelvoraL2Client.ini")), large);
    EXPECT_EQ(read_file(at("system/ZelvoraL2Client.ini")), "system copy");
    EXPECT_EQ(read_file(at("system/ZelvoraL2Accounts.ini")), "accounts");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(SettingsMigration, CreatesTheSystemFolderAndLeavesAnExistingTargetAlone) {
    write_file(at("ZelvoraL2Accounts.ini"), "old accounts");
    // "system/" does not exist yet and is created for the target.
    ASSERT_TRUE(migrate_settings_file(folder(), "ZelvoraL2Accounts.ini", "system/L2Accounts.ini"));
    EXPECT_EQ(read_file(at("system/L2Accounts.ini")), "old accounts");

    write_file(at("ZelvoraL2Accounts.ini"), "newer old accounts");
    // An existing target is never overwritten, even when the source has changed.
    ASSERT_TRUE(migrate_settings_file(folder(), "ZelvoraL2Accounts.ini", "system/L2Accounts.ini"));
    EXPECT_EQ(read_file(at("system/L2Accounts.ini")), "old accounts");

    // Nothing to copy from: nothing happens, not even the folder.
    ASSERT_TRUE(migrate_settings_file(folder(), "ZelvoraL2Client.ini", "sub/L2Client.ini"));
    EXPECT_FALSE(fs::exists(at("sub")));
}

TEST_F(SettingsMigration, RefusedPaths) {
    write_file(scratch / "elsewhere.ini", "secret");
    // A source that is a symlink to a file outside the game folder is refused rather than
    // followed, and nothing is copied.
    fs::create_symlink(scratch / "elsewhere.ini", at("ZelvoraL2Client.ini"));
    auto through_link = migrate_client_settings(folder());
    ASSERT_FALSE(through_link);
    EXPECT_EQ(page_text(through_link.error()), "Шлях перекритий посиланням або папкою: ZelvoraL2Client.ini");
    EXPECT_FALSE(exists_no_follow(at("system/L2Client.ini")));

    fs::remove(at("ZelvoraL2Client.ini"));
    // A directory at the target name is refused with the same message, naming the target's path.
    fs::create_directories(at("system/L2Client.ini"));
    auto folder_in_the_way = migrate_client_settings(folder());
    ASSERT_FALSE(folder_in_the_way);
    EXPECT_EQ(page_text(folder_in_the_way.error()), "Шлях перекритий посиланням або папкою: system/L2Client.ini");
}

TEST_F(SettingsMigration, FailuresNameTheirCauseAndLeaveNoTemporaryFile) {
    write_file(at("ZelvoraL2Client.ini"), "client");
    // The expected text is the strerror message plus the errno value; EIO is 5 on Linux.
    const std::string eio = std::string(strerror(EIO)) + " (os error 5)";
    struct Case {
        const char* name;
        FileOp op;
        std::string_view entry;
        int code;
        std::string expected;
        bool target_exists;
    };
    // Only the failed move gets the persist prefix. The target never lands in any case, so
    // target_exists is false throughout.
    const Case cases[] = {
        {"source unreadable", FileOp::OpenRead, "ZelvoraL2Client.ini", EIO, eio, false},
        {"temporary file refused", FileOp::CreateTemp, "L2Client.ini", EIO, eio, false},
        {"copy fails", FileOp::Write, kAnyTempFile, EIO, eio, false},
        {"flush fails", FileOp::Sync, kAnyTempFile, EIO, eio, false},
        {"move fails", FileOp::Move, "L2Client.ini", EIO, "failed to persist temporary file: " + eio, false},
        // The target appeared between the test and the move: the player's file wins, silently.
        {"target appeared", FileOp::Move, "L2Client.ini", EEXIST, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InjectedFaults faults;
        // kAnyTempFile matches whatever name the copy picks for its temporary file.
        faults.fail(c.op, c.entry, c.code);
        auto migrated = migrate_settings_file(folder(), "ZelvoraL2Client.ini", "system/L2Client.ini", &faults);
        // An empty expected text marks the one case that must succeed.
        if (c.expected.empty()) {
            EXPECT_TRUE(migrated);
        } else {
            ASSERT_FALSE(migrated);
            EXPECT_EQ(page_text(migrated.error()), c.expected);
        }
        EXPECT_EQ(fs::exists(at("system/L2Client.ini")), c.target_exists);
        // Every failing step must take its temporary file with it.
        EXPECT_TRUE(leftovers().empty());
    }
    // The first failing pair stops the migration: the accounts pair is not tried.
    write_file(at("ZelvoraL2Accounts.ini"), "accounts");
    InjectedFaults faults;
    faults.fail(FileOp::OpenRead, "ZelvoraL2Client.ini", EIO);
    ASSERT_FALSE(migrate_client_settings(folder(), &faults));
    EXPECT_FALSE(fs::exists(at("system/L2Accounts.ini")));
}

TEST_F(SettingsMigration, RootCopiesGoOnlyOnceTheCurrentFileExists) {
    write_file(at("ZelvoraL2Client.ini"), "c");
    write_file(at("ZelvoraL2Accounts.ini"), "a");
    write_file(at("system/ZelvoraL2Client.ini"), "sc");
    write_file(at("system/L2Client.ini"), "current");

    // Only the client root copy goes, because only its current file exists. The "system/" prefixed
    // copy is not removed by this function.
    ASSERT_TRUE(remove_legacy_root_settings(folder()));
    EXPECT_FALSE(fs::exists(at("ZelvoraL2Client.ini")));
    EXPECT_TRUE(fs::exists(at("ZelvoraL2Accounts.ini")));  // no system/L2Accounts.ini yet
    EXPECT_TRUE(fs::exists(at("system/ZelvoraL2Client.ini")));

    write_file(at("system/L2Accounts.ini"), "current");
    InjectedFaults in_use;
    // EBUSY on removal becomes GameRunning with the "ZELVORA_CLOSE_GAME" text, and the root file
    // stays.
    in_use.fail(FileOp::Remove, "ZelvoraL2Accounts.ini", EBUSY);
    auto refused = remove_legacy_root_settings(folder(), &in_use);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::GameRunning);
    EXPECT_EQ(page_text(refused.error()), "ZELVORA_CLOSE_GAME");
    EXPECT_TRUE(fs::exists(at("ZelvoraL2Accounts.ini")));

    fs::remove(at("system/L2Accounts.ini"));
    // A directory link where the current file should be does not count as the current file. It
    // blocks the removal and is named in the error.
    fs::create_directory_symlink(scratch.path(), at("system/L2Accounts.ini"));
    auto blocked = remove_legacy_root_settings(folder());
    ASSERT_FALSE(blocked);
    EXPECT_EQ(page_text(blocked.error()), "Шлях перекритий посиланням або папкою: system/L2Accounts.ini");
}

}  // namespace
}  // namespace zelvora
