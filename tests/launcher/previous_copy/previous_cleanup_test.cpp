/*
 * Tests the start-up clean-up beside the launcher executable: deleting the copy of the old program
 * left behind by a self-update, and removing leftover downloads and a lock file that nobody holds.
 * The fixture builds a scratch folder holding an executable named "Launcher". Its settings replace
 * the real pause with a counter and an optional hook, so the tests never sleep. Some tests call
 * spawn_previous_cleanup and wait on an on_finished promise, because that work runs on another
 * thread. Others call remove_previous_copy directly, so every pause and hook runs on the test
 * thread in order.
 */
#include "launcher/previous_copy/previous_cleanup.hpp"

#include "launcher/self_update/side_paths.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/file_metadata.hpp"
#include "platform/files/lock_file.hpp"
#include "platform/files/temp_file.hpp"
#include "support/file_contents.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>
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
using testing::read_file;
using testing::write_file;

// Fails every removal of one name until told otherwise.
class RemovalFaults final : public FileFaults {
public:
    // Returns EBUSY only for a removal of `refused_name`, and only while `refusing` is set. Every
    // other operation gets 0, and the tests rely on such operations going through.
    int inject(FileOp op, std::string_view name) const override {
        return op == FileOp::Remove && name == refused_name && refusing ? EBUSY : 0;
    }
    std::string refused_name;
    // A plain bool is enough here, because the test that flips it calls remove_previous_copy on
    // its own thread, so the flip happens inside a pause on that same thread.
    bool refusing = true;
};

class PreviousCleanup : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and a random number keep test processes running at the same time from
        // sharing one scratch folder.
        folder = fs::temp_directory_path() /
                 ("zelvora-previous-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        // The lock and previous-copy names used below come from this file name, for example
        // ".Launcher.zelvora-lock".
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
        // Each attempt that has to wait comes here instead of sleeping. It checks the interval is
        // 500ms, bumps the count, and then lets the test act.
        s.pause = [this](std::chrono::milliseconds interval) {
            EXPECT_EQ(interval, 500ms);
            ++pauses;
            if (on_pause) on_pause(pauses);
        };
        return s;
    }

    // Records the created and modified times, size, device and inode of the previous copy: the
    // identity the clean-up is handed and compares before it deletes anything.
    FileIdentity identity_now() const {
        auto found = regular_file_metadata(previous_path());
        EXPECT_TRUE(found);
        return {found->created, found->modified, found->size, static_cast<std::uint64_t>(found->device),
                static_cast<std::uint64_t>(found->inode)};
    }

    // Runs the background thread's work synchronously, so `pauses` and `on_pause` can be checked
    // without waiting.
    void run_thread_body() { remove_previous_copy(lock_path(), previous_path(), identity_now(), settings()); }

    fs::path folder;
    fs::path executable;
    int pauses = 0;
    std::function<void(int)> on_pause;
};

// With nothing under the previous-copy name, no thread is started and the call returns false.
TEST_F(PreviousCleanup, NoPreviousCopyStartsNoThread) { EXPECT_FALSE(spawn_previous_cleanup(settings())); }

// Only a regular file counts as a previous copy. A directory is kept, and so is a symlink, whose
// target the executable also survives.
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

// The promise lets the test wait up to 30s for the thread. No pauses happen, because the lock is
// free and the first removal succeeds.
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

// Each attempt that finds the lock held pauses once. Releasing it during the 20th pause means the
// 21st attempt deletes the copy, so exactly 20 pauses are counted.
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

// The removal is refused with EBUSY for three rounds. The hook checks the lock file is absent at
// each pause, then lifts the fault so the fourth attempt succeeds.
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

// During the second pause the file is replaced by a longer one and the lock is let go. The
// identity no longer matches, so the new file stays.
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

// Only the inode differs from the file on disk, and that alone is enough for the copy to be kept.
TEST_F(PreviousCleanup, SameSizeAndTimesButAnotherFileIsLeftAlone) {
    write_file(previous_path(), "old launcher");
    FileIdentity remembered = identity_now();
    remembered.inode += 1;
    remove_previous_copy(lock_path(), previous_path(), remembered, settings());
    EXPECT_TRUE(fs::exists(previous_path()));
}

// With the lock held throughout, all 60 rounds pause, the last included. on_finished still runs,
// and the copy is left in place.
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

// A lock file with no holder is removed even when there is no previous copy to delete; one that is
// held open is left alone.
TEST_F(PreviousCleanup, AnUnheldLockIsRemovedAtStartAndAHeldOneStays) {
    write_file(lock_path(), "");  // left by a launcher that died
    EXPECT_FALSE(spawn_previous_cleanup(settings()));
    EXPECT_FALSE(fs::exists(lock_path()));

    auto held = open_regular_file(lock_path(), true);
    ASSERT_TRUE(held);
    EXPECT_FALSE(spawn_previous_cleanup(settings()));
    EXPECT_TRUE(fs::exists(lock_path()));
}

// What a killed self-update leaves beside the executable, and neighbours that only look alike:
// other programs' temporary files, another launcher's download, near misses of our pattern.
struct SweepFixture {
    // Our pattern is the prefix ".Launcher.zelvora-download" followed by exactly six letters or
    // digits.
    std::vector<std::string> ours = {".Launcher.zelvora-downloadAbC123", ".Launcher.zelvora-download000000",
                                     ".Launcher.zelvora-downloadZZZZZZ"};
    // Each near miss breaks the pattern once: a five- or seven-character suffix, a hyphen,
    // different case, another word, no leading dot, the lock name with a suffix, or another
    // launcher's name.
    std::vector<std::string> kept_files = {".tmpAAAAAA",
                                           ".tmpAbC123",
                                           ".zelvora-launcher.zelvora-downloadAbC123",
                                           ".Launcher.zelvora-downloadAbC12",
                                           ".Launcher.zelvora-downloadAbC1234",
                                           ".Launcher.zelvora-downloadAb-123",
                                           ".Launcher.zelvora-DOWNLOADAbC123",
                                           ".Launcher.zelvora-otherwAbC123",
                                           "Launcher.zelvora-downloadAbC123",
                                           ".Launcher.zelvora-lockAbC123"};
    std::string folder_like_ours = ".Launcher.zelvora-downloadDirDir";
    std::string link_like_ours = ".Launcher.zelvora-downloadLnkLnk";
};

class LauncherFolderSweep : public PreviousCleanup {
protected:
    void SetUp() override {
        PreviousCleanup::SetUp();
        for (const auto& name : fixture.ours) write_file(folder / name, "a partial download");
        for (const auto& name : fixture.kept_files) write_file(folder / name, "someone else's");
        fs::create_directory(folder / fixture.folder_like_ours);
        write_file(folder / fixture.folder_like_ours / ".Launcher.zelvora-downloadInside", "x");
        write_file(folder / "link-target", "kept");
        fs::create_symlink(folder / "link-target", folder / fixture.link_like_ours);
    }

    // symlink_status also counts a name that is a dangling link.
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
        EXPECT_TRUE(fs::exists(folder / fixture.folder_like_ours / ".Launcher.zelvora-downloadInside"));
        EXPECT_TRUE(fs::is_symlink(folder / fixture.link_like_ours));
        EXPECT_EQ(read_file(folder / "link-target"), "kept");
        EXPECT_TRUE(fs::exists(executable));
    }

    // Starts another launcher, under `name` in the same folder, up to the end of its clean-up.
    void start_launcher_named(const std::string& name) {
        const fs::path other = folder / name;
        if (!fs::exists(other)) write_file(other, "another launcher");
        PreviousCleanupSettings s = settings();
        s.executable_path = [other]() -> Result<fs::path> { return other; };
        EXPECT_FALSE(spawn_previous_cleanup(std::move(s)));
    }

    SweepFixture fixture;
};

// The stale lock and the previous copy both exist when the sweep runs. Afterwards only our
// six-character downloads, the lock and the copy are gone.
TEST_F(LauncherFolderSweep, RemovesOnlyOurDownloadsAndTheUnheldLock) {
    write_file(lock_path(), "");  // left by the killed update
    write_file(previous_path(), "old launcher");
    std::promise<void> finished;
    PreviousCleanupSettings s = settings();
    s.on_finished = [&finished] { finished.set_value(); };
    // The previous copy is still there for the thread: the sweep never takes it for a download.
    ASSERT_TRUE(spawn_previous_cleanup(std::move(s)));
    ASSERT_EQ(finished.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_EQ(ours_left(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(lock_path()));
    EXPECT_FALSE(fs::exists(previous_path()));
    expect_others_kept();
}

// While an update holds the launcher lock, nothing is swept: our downloads and the lock itself all
// stay.
TEST_F(LauncherFolderSweep, ALauncherLockHeldByAnUpdateLeavesEverything) {
    auto held = open_regular_file(lock_path(), true);
    ASSERT_TRUE(held);
    EXPECT_FALSE(spawn_previous_cleanup(settings()));
    EXPECT_EQ(ours_left(), fixture.ours);
    EXPECT_TRUE(fs::exists(lock_path()));
    expect_others_kept();
}

// The folder beside the executable may be anybody's: a file that another program made with
// mkstemp(".tmpXXXXXX"), the same alphabet and length as our own temporary names, stays.
TEST_F(LauncherFolderSweep, AnotherProgramsTemporaryFileStays) {
    // mkstemp replaces the six X characters with random ones, so the resulting name looks like one
    // of our own temporary files.
    std::string pattern = (folder / ".tmpXXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_FALSE(spawn_previous_cleanup(settings()));
    EXPECT_TRUE(fs::is_regular_file(pattern));
    EXPECT_EQ(ours_left(), std::vector<std::string>{});
    expect_others_kept();
}

// A second launcher under another name in the same folder sweeps only its own downloads: the
// first one's download stays, whether the first is writing it under its lock right now or was
// killed and left it for its own next start.
TEST_F(LauncherFolderSweep, ASecondLauncherInTheFolderLeavesTheFirstOnesDownload) {
    // The first launcher's download is made exactly as a self-update makes it, using the prefix
    // derived from its executable. Both loop rounds then check the same outcome, with the lock
    // held and without it.
    auto executable_path = AnchoredPath::from_path(executable);
    ASSERT_TRUE(executable_path);
    auto prefix = launcher_download_prefix(executable);
    ASSERT_TRUE(prefix);
    for (const bool first_holds_lock : {true, false}) {
        SCOPED_TRACE(first_holds_lock ? "the first launcher is updating" : "the first launcher was killed");
        std::optional<LockFile> first_lock;
        if (first_holds_lock) {
            auto taken = open_regular_file(lock_path(), true);
            ASSERT_TRUE(taken);
            first_lock.emplace(std::move(*taken));
        }
        auto download = TempFile::create_beside(*executable_path, 0700, *prefix);
        ASSERT_TRUE(download);
        ASSERT_TRUE(download->write_all("the first half of the new launcher"));
        const fs::path download_path = folder / download->name();
        write_file(folder / ".launcher-b.zelvora-downloadQwErTy", "launcher-b's own leftover");

        start_launcher_named("launcher-b");
        EXPECT_FALSE(fs::exists(folder / ".launcher-b.zelvora-downloadQwErTy"));  // its own went
        // After launcher-b's sweep, the first launcher's open handle can still append, and the
        // file's contents are intact.
        EXPECT_EQ(read_file(download_path), "the first half of the new launcher");
        EXPECT_EQ(ours_left(), fixture.ours);
        EXPECT_FALSE(fs::exists(folder / ".launcher-b.zelvora-lock"));
        EXPECT_EQ(fs::exists(lock_path()), first_holds_lock);
        ASSERT_TRUE(download->write_all(", then the rest"));
        EXPECT_EQ(read_file(download_path), "the first half of the new launcher, then the rest");
        expect_others_kept();
    }
}

TEST_F(PreviousCleanup, AnUnavailableExecutablePathStartsNothing) {
    write_file(previous_path(), "old launcher");
    PreviousCleanupSettings s = settings();
    // When the executable path cannot be found, nothing is started and the previous copy is left
    // untouched.
    s.executable_path = []() -> Result<fs::path> { return fail("No such file or directory (os error 2)"); };
    EXPECT_FALSE(spawn_previous_cleanup(s));
    EXPECT_TRUE(fs::exists(previous_path()));
}

// The defaults are 60 rounds 500ms apart, and both callbacks are set.
TEST(PreviousCleanupSettingsDefaults, SixtyRoundsHalfASecondApart) {
    const PreviousCleanupSettings s = default_previous_cleanup_settings();
    EXPECT_EQ(s.rounds, 60);
    EXPECT_EQ(s.interval, 500ms);
    EXPECT_TRUE(s.executable_path);
    EXPECT_TRUE(s.pause);
}

}  // namespace
}  // namespace zelvora
