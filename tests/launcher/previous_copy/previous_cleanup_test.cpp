#include "launcher/previous_copy/previous_cleanup.hpp"

#include "platform/files/file_metadata.hpp"
#include "platform/files/lock_file.hpp"
#include "support/file_contents.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::write_file;

// A folder created now and removed with everything in it when the scope ends, however the test leaves it.
struct FolderRemovedAtEnd {
    explicit FolderRemovedAtEnd(fs::path where) : path(std::move(where)) { fs::create_directories(path); }
    ~FolderRemovedAtEnd() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    FolderRemovedAtEnd(const FolderRemovedAtEnd&) = delete;
    FolderRemovedAtEnd& operator=(const FolderRemovedAtEnd&) = delete;

    const fs::path path;
};

// Fails every removal of one name until told otherwise.
class RemovalFaults final : public FileFaults {
public:
    int inject(FileOp op, std::string_view name) const override {
        return op == FileOp::Remove && name == refused_name && refusing ? EBUSY : 0;
    }
    std::string refused_name;
    bool refusing = true;
};

class PreviousCleanup : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("zelvora-previous-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        executable = folder / "Launcher";
        write_file(executable, "new launcher");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path lock_path() const { return folder / ".Launcher.zelvora-lock"; }
    fs::path previous_path() const { return folder / ".Launcher.zelvora-previous"; }

    // Pauses cost nothing; `on_pause` sees the number of pauses so far.
    PreviousCleanupSettings settings() {
        PreviousCleanupSettings s;
        s.executable_path = [this]() -> Result<fs::path> { return executable; };
        s.pause = [this](std::chrono::milliseconds interval) {
            EXPECT_EQ(interval, 500ms);
            ++pauses;
            if (on_pause) on_pause(pauses);
        };
        return s;
    }

    FileIdentity identity_now() const {
        auto found = regular_file_metadata(previous_path());
        EXPECT_TRUE(found);
        return {found->created, found->modified, found->size, static_cast<std::uint64_t>(found->device),
                static_cast<std::uint64_t>(found->inode)};
    }

    void run_thread_body() { remove_previous_copy(lock_path(), previous_path(), identity_now(), settings()); }

    fs::path folder;
    fs::path executable;
    int pauses = 0;
    std::function<void(int)> on_pause;
};

TEST_F(PreviousCleanup, NoPreviousCopyStartsNoThread) { EXPECT_FALSE(spawn_previous_cleanup(settings())); }

TEST_F(PreviousCleanup, AFolderOrALinkThereStartsNoThreadAndDeletesNothing) {
    fs::create_directory(previous_path());
    EXPECT_FALSE(spawn_previous_cleanup(settings()));
    EXPECT_TRUE(fs::is_directory(previous_path()));
    fs::remove(previous_path());

    fs::create_symlink(executable, previous_path());
    EXPECT_FALSE(spawn_previous_cleanup(settings()));
    EXPECT_TRUE(fs::is_symlink(previous_path()));
    EXPECT_TRUE(fs::exists(executable));
}

TEST_F(PreviousCleanup, TheThreadDeletesTheCopy) {
    write_file(previous_path(), "old launcher");
    std::promise<void> finished;
    PreviousCleanupSettings s = settings();
    s.on_finished = [&finished] { finished.set_value(); };
    ASSERT_TRUE(spawn_previous_cleanup(std::move(s)));
    ASSERT_EQ(finished.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(fs::exists(previous_path()));
    EXPECT_FALSE(fs::exists(lock_path()));  // closing the lock deletes it
    EXPECT_TRUE(fs::exists(executable));
    EXPECT_EQ(pauses, 0);
}

TEST_F(PreviousCleanup, WaitsWhileTheOldProgramHoldsTheLock) {
    write_file(previous_path(), "old launcher");
    auto held = open_regular_file(lock_path(), true);
    ASSERT_TRUE(held);
    // The old program lets go after 20 refused attempts.
    on_pause = [&](int count) {
        EXPECT_TRUE(fs::exists(previous_path()));
        if (count == 20) held->release();
    };
    run_thread_body();
    EXPECT_EQ(pauses, 20);
    EXPECT_FALSE(fs::exists(previous_path()));
}

TEST_F(PreviousCleanup, ACopyThatCannotBeDeletedYetIsHiddenAndTriedAgain) {
    write_file(previous_path(), "old launcher");
    RemovalFaults faults;
    faults.refused_name = previous_path().filename().string();
    PreviousCleanupSettings s = settings();
    s.faults = &faults;
    on_pause = [&](int count) {
        EXPECT_FALSE(fs::exists(lock_path()));  // never held across a pause
        if (count == 3) faults.refusing = false;
    };
    remove_previous_copy(lock_path(), previous_path(), identity_now(), s);
    EXPECT_EQ(pauses, 3);
    EXPECT_FALSE(fs::exists(previous_path()));
}

TEST_F(PreviousCleanup, AnotherFileUnderTheNameIsLeftAlone) {
    write_file(previous_path(), "old launcher");
    const FileIdentity remembered = identity_now();
    auto held = open_regular_file(lock_path(), true);
    ASSERT_TRUE(held);
    on_pause = [&](int count) {
        if (count != 2) return;
        // A later update put another executable there.
        fs::remove(previous_path());
        write_file(previous_path(), "an even older launcher, longer");
        held->release();
    };
    remove_previous_copy(lock_path(), previous_path(), remembered, settings());
    EXPECT_EQ(pauses, 2);
    std::ifstream in(previous_path());
    EXPECT_TRUE(in.good());
}

TEST_F(PreviousCleanup, SameSizeAndTimesButAnotherFileIsLeftAlone) {
    write_file(previous_path(), "old launcher");
    FileIdentity remembered = identity_now();
    remembered.inode += 1;
    remove_previous_copy(lock_path(), previous_path(), remembered, settings());
    EXPECT_TRUE(fs::exists(previous_path()));
}

TEST_F(PreviousCleanup, AnOldProgramThatNeverLetsGoCostsSixtyAttempts) {
    write_file(previous_path(), "old launcher");
    auto held = open_regular_file(lock_path(), true);
    ASSERT_TRUE(held);
    bool finished = false;
    PreviousCleanupSettings s = settings();
    s.on_finished = [&finished] { finished = true; };
    remove_previous_copy(lock_path(), previous_path(), identity_now(), s);
    EXPECT_EQ(pauses, 60);  // the 60th attempt pauses too
    EXPECT_TRUE(finished);
    EXPECT_TRUE(fs::exists(previous_path()));
}

TEST_F(PreviousCleanup, AnUnheldLockIsRemovedAtStartAndAHeldOneStays) {
    write_file(lock_path(), "");  // left by a launcher that died
    EXPECT_FALSE(spawn_previous_cleanup(settings()));
    EXPECT_FALSE(fs::exists(lock_path()));

    auto held = open_regular_file(lock_path(), true);
    ASSERT_TRUE(held);
    EXPECT_FALSE(spawn_previous_cleanup(settings()));
    EXPECT_TRUE(fs::exists(lock_path()));
}

// What a killed self-update leaves beside the executable, and neighbours that only look alike.
struct SweepFixture {
    std::vector<std::string> ours = {".tmpAbC123", ".tmp000000", ".tmpZZZZZZ"};
    std::vector<std::string> kept_files = {".tmpAbC12", ".tmpAbC1234", ".tmpAb-123",
                                           "tmpAbC123", ".TMPAbC123",  "Launcher.tmpAbC123"};
    std::string folder_like_ours = ".tmpDirDir";
    std::string link_like_ours = ".tmpLnkLnk";
};

class LauncherFolderSweep : public PreviousCleanup {
protected:
    void SetUp() override {
        PreviousCleanup::SetUp();
        for (const auto& name : fixture.ours) write_file(folder / name, "a partial download");
        for (const auto& name : fixture.kept_files) write_file(folder / name, "someone else's");
        fs::create_directory(folder / fixture.folder_like_ours);
        write_file(folder / fixture.folder_like_ours / ".tmpInside", "x");
        write_file(folder / "link-target", "kept");
        fs::create_symlink(folder / "link-target", folder / fixture.link_like_ours);
    }

    std::vector<std::string> ours_left() const {
        std::vector<std::string> left;
        for (const auto& name : fixture.ours) {
            if (fs::exists(fs::symlink_status(folder / name))) left.push_back(name);
        }
        return left;
    }

    void expect_others_kept() const {
        for (const auto& name : fixture.kept_files) EXPECT_TRUE(fs::exists(folder / name)) << name;
        EXPECT_TRUE(fs::is_directory(folder / fixture.folder_like_ours));
        EXPECT_TRUE(fs::is_symlink(folder / fixture.link_like_ours));
        EXPECT_TRUE(fs::exists(folder / "link-target"));
        EXPECT_TRUE(fs::exists(executable));
    }

    SweepFixture fixture;
};

TEST_F(LauncherFolderSweep, RemovesOnlyOurTemporaryFilesAndTheUnheldLock) {
    write_file(lock_path(), "");  // left by the killed update
    EXPECT_FALSE(spawn_previous_cleanup(settings()));
    EXPECT_EQ(ours_left(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(lock_path()));
    expect_others_kept();
}

TEST_F(LauncherFolderSweep, ALauncherLockHeldByAnUpdateLeavesEverything) {
    auto held = open_regular_file(lock_path(), true);
    ASSERT_TRUE(held);
    EXPECT_FALSE(spawn_previous_cleanup(settings()));
    EXPECT_EQ(ours_left(), fixture.ours);
    EXPECT_TRUE(fs::exists(lock_path()));
    expect_others_kept();
}

// The update lock of a game folder guards the sweep only where that folder holds the executable.
TEST_F(LauncherFolderSweep, TheGameFolderUpdateLockGuardsTheSweepWhereItHoldsTheExecutable) {
    struct Case {
        const char* name;
        fs::path game_folder;
        bool update_held;
        bool swept;
    };
    // Named so that the executable's folder is a prefix of its text, yet it lies beside that folder.
    const FolderRemovedAtEnd beside(folder / ".." / (folder.filename().string() + "-game"));
    const fs::path& elsewhere = beside.path;
    const Case cases[] = {
        {"the executable's own folder, free", folder, false, true},
        {"the executable's own folder, held", folder, true, false},
        {"a folder above the executable, held", folder.parent_path(), true, false},
        {"a folder beside it, held", elsewhere, true, true},
        {"a folder that does not exist", folder / "missing", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : fixture.ours) write_file(folder / name, "a partial download");
        std::optional<LockFile> update_lock;
        if (c.update_held) {
            auto taken = open_regular_file(c.game_folder / ".zelvora-update.lock", true);
            ASSERT_TRUE(taken);
            update_lock.emplace(std::move(*taken));
        }
        PreviousCleanupSettings s = settings();
        s.game_folder = c.game_folder;
        EXPECT_FALSE(spawn_previous_cleanup(std::move(s)));
        EXPECT_EQ(ours_left(), c.swept ? std::vector<std::string>{} : fixture.ours);
        EXPECT_FALSE(fs::exists(lock_path()));
        // The sweep's own hold on the update lock is let go with the file.
        if (!c.update_held) {
            EXPECT_FALSE(fs::exists(c.game_folder / ".zelvora-update.lock"));
        }
        expect_others_kept();
    }
}

TEST_F(PreviousCleanup, AnUnavailableExecutablePathStartsNothing) {
    write_file(previous_path(), "old launcher");
    PreviousCleanupSettings s = settings();
    s.executable_path = []() -> Result<fs::path> { return fail("No such file or directory (os error 2)"); };
    EXPECT_FALSE(spawn_previous_cleanup(s));
    EXPECT_TRUE(fs::exists(previous_path()));
}

TEST(PreviousCleanupSettingsDefaults, SixtyRoundsHalfASecondApart) {
    const PreviousCleanupSettings s = default_previous_cleanup_settings();
    EXPECT_EQ(s.rounds, 60);
    EXPECT_EQ(s.interval, 500ms);
    EXPECT_TRUE(s.executable_path);
    EXPECT_TRUE(s.pause);
}

}  // namespace
}  // namespace zelvora
