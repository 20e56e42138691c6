// Resolving paths below the game folder, the anchored operations on them, the update lock
// between processes, hiding the service files and deleting files.

#include "engine/game_folder/game_folder.hpp"

#include "engine/game_folder/game_file_opener.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/file_test_support.hpp"
#include "platform/files/open_beneath.hpp"
#include "platform/files/temp_file.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Declared here so that posix_spawnp can hand the spawned shell this process's environment.
extern char** environ;

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::exists_no_follow;
using testing::InjectedFaults;
using testing::kernel_opens_in_one_call;
using testing::read_file;
using testing::stored_attributes;
using testing::write_file;

// Each test gets a game folder with a client file, data files, a FIFO and three symlinks, plus an
// empty folder outside it. Links can point at that outside folder, and tests check that it stays
// untouched.
class GameFolderTest : public ::testing::Test {
protected:
    // Builds the layout that kPathCases refers to. Both initializers read scratch, which works
    // only because scratch is declared before game and outside.
    GameFolderTest() : game(scratch / "game"), outside(scratch / "outside") {
        write_file(game / "system/l2.exe", "client");
        fs::create_directories(game / "data");
        fs::create_directories(outside);
        // An absolute link to a file inside the game folder; it is still refused as a path
        // component or target.
        fs::create_symlink(game / "system/l2.exe", game / "file-link");
        // An absolute link to the data folder inside the game folder. Paths through it are refused
        // just like paths through relative-link.
        fs::create_directory_symlink(game / "data", game / "folder-link");
        write_file(game / "data/a.bin", "a");
        write_file(game / "data/sub/b.bin", "b");
        ::mkfifo((game / "data/fifo").c_str(), 0644);
        // A link that stays inside the game folder is refused all the same.
        fs::create_directory_symlink("data", game / "relative-link");
    }

    // The lock file sits directly in the game folder. Tests check its existence and stored
    // attributes to tell a held, leftover or released lock apart.
    fs::path lock_path() const { return game / kUpdateLockName; }

    // Must stay declared before game and outside, because members are constructed in declaration
    // order.
    testing::ScratchFolder scratch;
    fs::path game;
    fs::path outside;
};

// ---- resolution ----

// Paths below the fixture's game folder: what resolving joins (empty: refused with the
// blocked-path text) and what opening the file answers ("file:" and its content, "missing", or
// the error text; empty: the blocked-path text).
struct PathCase {
    std::string_view relative;
    // Relative to the game folder. The cases show that a doubled slash and a leading slash are
    // dropped while "./" is kept.
    std::string_view joined;
    std::string_view opened;
};
// The cases cover plain files and missing paths, including a missing folder whose remainder is
// never looked at. They cover spellings that resolution normalizes, and a FIFO that resolves but
// fails to open. They also cover refusals: a folder as target, the empty path, a file used as a
// folder, any symlink wherever it points, and ".." climbing out even through a missing component.
const PathCase kPathCases[] = {
    {"system/l2.exe", "system/l2.exe", "file:client"},
    {"data/a.bin", "data/a.bin", "file:a"},
    {"data/sub/b.bin", "data/sub/b.bin", "file:b"},
    {"system/new.dat", "system/new.dat", "missing"},
    {"missing/deeper/x.bin", "missing/deeper/x.bin", "missing"},
    {"missing/", "missing/", "missing"},  // the rest of a missing path is not examined
    {"system//l2.exe", "system/l2.exe", "file:client"},
    {"/system/l2.exe", "system/l2.exe", "file:client"},
    {"./system/l2.exe", "./system/l2.exe", "file:client"},
    {"data/fifo", "data/fifo", "Not a regular file"},
    {"system", "", ""},
    {"system/", "", ""},
    {"", "", ""},
    {"system/l2.exe/x", "", ""},
    {"file-link", "", ""},
    {"folder-link", "", ""},
    {"folder-link/x.bin", "", ""},
    {"folder-link/a.bin", "", ""},
    {"relative-link/a.bin", "", ""},
    {"relative-link/sub/b.bin", "", ""},
    {"../outside/x.bin", "", ""},
    {"data/../../outside/x.bin", "", ""},
    {"missing/../../outside/x.bin", "", ""},
};

// Every case is resolved without a cache and then twice through one shared cache, and each run
// must give identical answers.
TEST_F(GameFolderTest, ResolvesOrRefusesEachPathByWhatStandsInTheWay) {
    // The same answers with a folder cache shared by all the cases, twice over, so that every
    // path also meets the folder its predecessor left in the cache.
    ResolvedFolderCache cache;
    // The null pointer gives the uncached baseline. The second pass through &cache starts with
    // everything the first cached pass stored.
    for (ResolvedFolderCache* with : {static_cast<ResolvedFolderCache*>(nullptr), &cache, &cache}) {
        for (const PathCase& c : kPathCases) {
            SCOPED_TRACE(std::string(c.relative) + (with ? " (cached)" : ""));
            auto resolved = resolve_in_game_folder(game, c.relative, nullptr, with);
            if (c.joined.empty()) {
                ASSERT_FALSE(resolved);
                EXPECT_EQ(resolved.error(), path_blocked_text(c.relative));
            } else {
                ASSERT_TRUE(resolved) << resolved.error();
                EXPECT_EQ(resolved->path(), game / c.joined);
                // Only success is compared here, so "missing" and the FIFO both just expect a
                // failed open. The exact texts are compared in the GameFileOpener test.
                auto reading = open_for_reading(resolved->location());
                EXPECT_EQ(reading.ok(), c.opened.starts_with("file:"));
            }
        }
    }
}

// Checks that the cache keeps the folder it checked, not just its name. After system is renamed
// and a link to outside takes its place, a cached lookup still reaches the renamed folder.
TEST_F(GameFolderTest, ACachedFolderStaysTheOneThatWasChecked) {
    write_file(game / "system/other.dat", "other");
    ResolvedFolderCache cache;
    // Resolving any file in system leaves that folder in the cache.
    ASSERT_TRUE(resolve_in_game_folder(game, "system/l2.exe", nullptr, &cache));
    // The rename keeps the checked folder alive under another name, and the link then reuses the
    // old name.
    fs::rename(game / "system", game / "system.moved");
    fs::create_directory_symlink(outside, game / "system");
    write_file(outside / "other.dat", "elsewhere");

    // Through the cache: the folder that was walked to, never the link now in its place.
    auto cached = resolve_in_game_folder(game, "system/other.dat", nullptr, &cache);
    ASSERT_TRUE(cached) << cached.error();
    auto reading = open_for_reading(cached->location());
    ASSERT_TRUE(reading);
    char bytes[16] = {};
    // Reading "other" proves the descriptor points into system.moved; the copy under outside holds
    // "elsewhere".
    const ssize_t got = ::read(reading->get(), bytes, sizeof bytes);
    ASSERT_GE(got, 0);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(got)), "other");

    // Another folder, or no cache, walks again and meets the link.
    EXPECT_EQ(resolve_in_game_folder(game, "system/x/other.dat", nullptr, &cache).error(),
              path_blocked_text("system/x/other.dat"));
    EXPECT_EQ(resolve_in_game_folder(game, "system/other.dat").error(), path_blocked_text("system/other.dat"));
}

// ---- opening files one after another ----

const char* name_of(PathOpening opening) { return opening == PathOpening::OneCall ? "one call" : "walk"; }

// "file:" and the content, "missing", or the text that opening fails with.
std::string open_answer(GameFileOpener& opener, std::string_view relative) {
    // Opening either fails with a text, yields an empty result for a missing file, or yields an
    // open file with its descriptor and size.
    auto opened = opener.open_for_reading(relative);
    if (!opened) return opened.error();
    if (!*opened) return "missing";
    const std::string content = testing::read_fd((*opened)->fd.get());
    // The size that opening reports must equal the number of bytes actually read.
    EXPECT_EQ((*opened)->size, content.size());
    return "file:" + content;
}

// GameFileOpener must give exactly the answers that resolving and then opening would give, in both
// opening modes.
TEST_F(GameFolderTest, OpeningAnswersAsResolvingThenOpeningDoesEitherWay) {
    for (PathOpening opening : {PathOpening::OneCall, PathOpening::Walk}) {
        // One opener for all the cases, twice over: each path also meets the folder that its
        // predecessor left open.
        GameFileOpener opener(game, nullptr, opening);
        // The second round runs every path again against folders the opener kept open during the
        // first round.
        for (int round = 0; round < 2; ++round) {
            for (const PathCase& c : kPathCases) {
                SCOPED_TRACE(std::string(name_of(opening)) + ": " + std::string(c.relative));
                EXPECT_EQ(open_answer(opener, c.relative),
                          c.opened.empty() ? path_blocked_text(c.relative) : std::string(c.opened));
            }
        }
        // The opener reports one-call opening only when that mode was asked for and the kernel
        // supports it.
        EXPECT_EQ(opener.opens_in_one_call(), opening == PathOpening::OneCall && kernel_opens_in_one_call());

        // A game folder that is itself a link is refused with the invalid-folder text. A missing
        // game folder answers "missing" for every file below it.
        for (fs::path folder : {scratch / "game-link", scratch / "not-yet"}) {
            SCOPED_TRACE(folder.string());
            // The link is created only once, because the outer loop comes here again for the
            // second mode and creating it a second time would throw.
            if (!exists_no_follow(scratch / "game-link")) fs::create_directory_symlink(game, scratch / "game-link");
            GameFileOpener elsewhere(folder, nullptr, opening);
            const std::string answer = open_answer(elsewhere, "system/l2.exe");
            EXPECT_EQ(answer, folder.filename() == "not-yet" ? "missing" : std::string(kInvalidGameFolderText));
        }
    }
}

TEST_F(GameFolderTest, OpeningKeepsTheFoldersItCheckedAndNeverFollowsALinkSwappedIn) {
    for (PathOpening opening : {PathOpening::OneCall, PathOpening::Walk}) {
        SCOPED_TRACE(name_of(opening));
        // Each mode gets its own root, since the swap made in the first pass would otherwise
        // already be in place for the second.
        const fs::path root = scratch / name_of(opening);
        const fs::path elsewhere = scratch / (std::string(name_of(opening)) + " outside");
        write_file(root / "system/l2.exe", "client");
        write_file(root / "system/other.dat", "other");
        write_file(elsewhere / "other.dat", "elsewhere");
        write_file(elsewhere / "x/other.dat", "elsewhere");

        GameFileOpener opener(root, nullptr, opening);
        // Opening this file leaves the system folder open inside the opener, ready for the swap
        // below.
        EXPECT_EQ(open_answer(opener, "system/l2.exe"), "file:client");
        fs::rename(root / "system", root / "system.moved");
        fs::create_directory_symlink(elsewhere, root / "system");

        // The folder that was checked, never the link now in its place; a folder not yet opened
        // meets the link.
        EXPECT_EQ(open_answer(opener, "system/other.dat"), "file:other");
        // system/x was not opened before the swap, so it is reached through the link and refused.
        EXPECT_EQ(open_answer(opener, "system/x/other.dat"), path_blocked_text("system/x/other.dat"));
        // A new opener holds no folders yet, so it walks from the root and meets the link at
        // system.
        GameFileOpener fresh(root, nullptr, opening);
        EXPECT_EQ(open_answer(fresh, "system/other.dat"), path_blocked_text("system/other.dat"));

        // A link swapped in for the file itself is refused.
        fs::remove(root / "system.moved/l2.exe");
        // Turns the client file itself into a link pointing outside, inside a folder that is still
        // real.
        fs::create_symlink(elsewhere / "other.dat", root / "system.moved/l2.exe");
        // A new opener, so system.moved is opened fresh from the root instead of reused.
        GameFileOpener moved(root, nullptr, opening);
        // A regular sibling still opens, which shows the refusal below is about the link alone.
        EXPECT_EQ(open_answer(moved, "system.moved/other.dat"), "file:other");
        EXPECT_EQ(open_answer(moved, "system.moved/l2.exe"), path_blocked_text("system.moved/l2.exe"));
    }
}

TEST_F(GameFolderTest, RefusesAGameFolderThatIsNotAFolder) {
    write_file(scratch / "file", "");
    fs::create_directory_symlink(game, scratch / "link");
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0644), 0);
    // A plain file, a link to the real game folder (with and without a trailing slash) and a FIFO
    // are all refused with the invalid-folder text.
    for (fs::path folder : {scratch / "file", scratch / "link", scratch / "link/", scratch / "fifo"}) {
        SCOPED_TRACE(folder.string());
        auto resolved = resolve_in_game_folder(folder, "system/l2.exe");
        ASSERT_FALSE(resolved);
        EXPECT_EQ(resolved.error(), kInvalidGameFolderText);
    }
}

// A game folder that does not exist yet still resolves. Opening reports NotFound, removal counts
// as success, and nothing gets created.
TEST_F(GameFolderTest, AMissingGameFolderResolvesAndNothingBelowItIsFound) {
    fs::path folder = scratch / "not-yet";
    auto resolved = resolve_in_game_folder(folder, "system/l2.exe");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path(), folder / "system/l2.exe");
    auto reading = open_for_reading(resolved->location());
    ASSERT_FALSE(reading);
    EXPECT_EQ(reading.error().kind(), IoErrorKind::NotFound);
    EXPECT_TRUE(remove_file_if_exists(*resolved));
    EXPECT_FALSE(exists_no_follow(folder));
}

// An EIO fault injected on reading the metadata of "system" surfaces as the operating system's
// text, not the blocked-path text.
TEST_F(GameFolderTest, AFailedReadOfAComponentIsReportedByItsOwnText) {
    InjectedFaults faults;
    faults.fail(FileOp::Metadata, "system", EIO);
    auto resolved = resolve_in_game_folder(game, "system/l2.exe", &faults);
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), "Input/output error (os error 5)");
}

// ---- operations through the resolved path ----

TEST_F(GameFolderTest, AFolderSwappedForALinkAfterResolvingIsNeverFollowed) {
    // Resolving first and swapping afterwards shows that writes and removals go through the folder
    // that was checked.
    auto resolved = resolve_in_game_folder(game, "system/l2.exe");
    ASSERT_TRUE(resolved);
    fs::rename(game / "system", game / "system.moved");
    fs::create_directory_symlink(outside, game / "system");

    // The temporary file is created beside the target's location. Persisting with Replace
    // therefore lands in system.moved even though system is now a link.
    auto temp = TempFile::create_beside(resolved->location());
    ASSERT_TRUE(temp);
    ASSERT_TRUE(temp->write_all("patched"));
    // Replace overwrites the existing client file. Both this step and the removal below leave the
    // outside folder empty.
    ASSERT_TRUE(std::move(*temp).persist(resolved->location(), MoveMode::Replace));
    EXPECT_EQ(read_file(game / "system.moved/l2.exe"), "patched");
    ASSERT_TRUE(remove_file_if_exists(*resolved));
    EXPECT_FALSE(exists_no_follow(game / "system.moved/l2.exe"));
    EXPECT_TRUE(fs::is_empty(outside));

    // A new resolution walks again and is refused at the link.
    auto again = resolve_in_game_folder(game, "system/l2.exe");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), path_blocked_text("system/l2.exe"));
}

// create_parent_folders makes data/new and data/new/deeper. Persisting with NoReplace then
// succeeds because the target does not exist yet.
TEST_F(GameFolderTest, CreatingParentFoldersMakesTheMissingOnesButNeverThroughALink) {
    auto fresh = resolve_in_game_folder(game, "data/new/deeper/file.bin");
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->location().create_parent_folders());
    auto temp = TempFile::create_beside(fresh->location());
    ASSERT_TRUE(temp);
    ASSERT_TRUE(std::move(*temp).persist(fresh->location(), MoveMode::NoReplace));
    EXPECT_TRUE(fs::is_regular_file(game / "data/new/deeper/file.bin"));

    // maps is missing, so this resolves. The link added afterwards has to be refused when the
    // folders are created.
    auto later = resolve_in_game_folder(game, "maps/sub/file.bin");
    ASSERT_TRUE(later);
    fs::create_directory_symlink(outside, game / "maps");  // put in the way after the check
    ASSERT_FALSE(later->location().create_parent_folders());
    EXPECT_TRUE(fs::is_empty(outside));
}

// An injected errno on removing old.dll shows how each failure maps. ENOENT counts as already
// gone. Access denied, permission denied and busy become the close-game page text. Any other errno
// keeps its own operating system text.
TEST_F(GameFolderTest, RemoveFileIfExistsMapsInUseAndDeniedToCloseGame) {
    struct Case {
        int injected;        // 0: the real deletion
        const char* answer;  // nullptr: success
    };
    const Case cases[] = {
        {0, nullptr},
        {ENOENT, nullptr},
        {EACCES, "ZELVORA_CLOSE_GAME"},
        {EPERM, "ZELVORA_CLOSE_GAME"},
        {EBUSY, "ZELVORA_CLOSE_GAME"},
        {EIO, "Input/output error (os error 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.injected);
        // The file is rewritten for every case because the real deletion in the first case removes
        // it.
        write_file(game / "system/old.dll", "old");
        InjectedFaults faults;
        // A zero entry injects nothing, so the actual file gets deleted.
        if (c.injected) faults.fail(FileOp::Remove, "old.dll", c.injected);
        auto path = resolve_in_game_folder(game, "system/old.dll", &faults);
        ASSERT_TRUE(path);
        auto removed = remove_file_if_exists(*path);
        if (c.answer) {
            ASSERT_FALSE(removed);
            EXPECT_EQ(page_text(removed.error()), c.answer);
        } else {
            EXPECT_TRUE(removed);
        }
        // The file survives whenever a fault is injected, even ENOENT, so the injected answer
        // stands in for the real deletion.
        EXPECT_EQ(exists_no_follow(game / "system/old.dll"), c.injected != 0);
    }
    // A file that never existed removes successfully.
    auto missing = resolve_in_game_folder(game, "system/never.dll");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(remove_file_if_exists(*missing));
}

// ---- the update lock between processes ----

// A second launcher process: takes the update lock of `folder`, reports the outcome as one line,
// and holds the lock until told to release it or killed.
class OtherLauncher {
public:
    // Runs the child's whole life. The child takes the lock, writes "held" or the error text as
    // one line, then blocks on the command pipe. When a byte or end of file arrives, it releases a
    // held lock and exits. The parent keeps only the report's read end and the command's write
    // end.
    explicit OtherLauncher(const fs::path& folder) {
        int report[2], command[2];
        if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(command, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            ::close(command[1]);
            auto lock = acquire_update_lock(folder);
            std::string line = (lock ? std::string("held") : lock.error()) + "\n";
            (void)!::write(report[1], line.data(), line.size());
            char byte;
            (void)!::read(command[0], &byte, 1);  // a byte or the parent's end
            if (lock) lock->release();
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(command[0]);
        report_ = report[0];
        command_ = command[1];
    }
    // Releases a child that is still running before closing the report pipe.
    ~OtherLauncher() {
        release();
        ::close(report_);
    }

    // Blocks until the child has tried the lock and written its line, so callers may rely on the
    // child's state afterwards.
    std::string outcome() {
        std::string line;
        char byte;
        while (::read(report_, &byte, 1) == 1 && byte != '\n') line += byte;
        return line;
    }
    // pid_ at -1 makes repeated calls, and calls after kill, do nothing. Waiting for the child's
    // exit means the lock is already released when this returns.
    void release() {
        if (pid_ <= 0) return;
        (void)!::write(command_, "r", 1);
        ::close(command_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // SIGKILL gives the child no chance to release, so the lock file stays behind. Its flock still
    // ends with the process.
    void kill() {
        ::kill(pid_, SIGKILL);
        ::close(command_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int report_ = -1;
    int command_ = -1;
};

TEST_F(GameFolderTest, UpdateLockKeepsASecondProcessOutUntilReleased) {
    OtherLauncher other(game);
    // Proceeds only after the child actually holds the lock.
    ASSERT_EQ(other.outcome(), "held");
    EXPECT_TRUE(exists_no_follow(lock_path()));
    // The held lock file carries the same stored attributes that hide_service_files gives the
    // journal.
    EXPECT_EQ(stored_attributes(lock_path()), "0x2");

    // While another process holds the lock, this process is refused and the lock file stays in
    // place.
    auto refused = acquire_update_lock(game);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kUpdateLockHeldText);
    EXPECT_TRUE(exists_no_follow(lock_path()));

    // Releasing in the child removes the lock file.
    other.release();
    EXPECT_FALSE(exists_no_follow(lock_path()));
    auto lock = acquire_update_lock(game);
    ASSERT_TRUE(lock);
    // Now this process holds the lock, so a new child is refused with the held-lock text.
    OtherLauncher late(game);
    EXPECT_EQ(late.outcome(), kUpdateLockHeldText);
}

// A killed holder leaves its file behind, but the lock on it is free. Taking and releasing it then
// removes the file.
TEST_F(GameFolderTest, AKilledHolderLeavesAFreeLock) {
    OtherLauncher crashed(game);
    ASSERT_EQ(crashed.outcome(), "held");
    crashed.kill();
    ASSERT_TRUE(exists_no_follow(lock_path()));

    auto lock = acquire_update_lock(game);
    ASSERT_TRUE(lock);
    lock->release();
    EXPECT_FALSE(exists_no_follow(lock_path()));
}

TEST_F(GameFolderTest, HideServiceFilesRemovesALeftoverLockButNotAHeldOne) {
    {
        // The block ends with the launcher destroyed. After kill its release is a no-op, so only
        // the pipe gets closed.
        OtherLauncher crashed(game);
        ASSERT_EQ(crashed.outcome(), "held");
        crashed.kill();
    }
    ASSERT_TRUE(exists_no_follow(lock_path()));
    // The leftover lock is removed; the held one later must survive.
    hide_service_files(game);
    EXPECT_FALSE(exists_no_follow(lock_path()));

    OtherLauncher running(game);
    ASSERT_EQ(running.outcome(), "held");
    hide_service_files(game);
    EXPECT_TRUE(exists_no_follow(lock_path()));
    EXPECT_EQ(acquire_update_lock(game).error(), kUpdateLockHeldText);
}

// A child started with posix_spawn must not keep the update lock alive after this process releases
// it.
TEST_F(GameFolderTest, AChildProcessNeverInheritsTheLock) {
    auto lock = acquire_update_lock(game);
    ASSERT_TRUE(lock);
    // A second, independent open of the lock file. Its flock conflicts with the lock if anyone
    // still holds it.
    int probe = ::open(lock_path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);

    // The child says "ready" once it runs its own program: the kernel closes close-on-exec
    // descriptors during exec, a moment after posix_spawn has already returned.
    int ready[2];
    // dup2 onto stdout leaves the child a copy without close-on-exec, so the child keeps only its
    // stdout.
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    // exec sleep keeps the child running, with whatever descriptors it inherited, for the rest of
    // the test.
    char shell[] = "sh", flag[] = "-c", script[] = "echo ready; exec sleep 30";
    char* argv[] = {shell, flag, script, nullptr};
    pid_t child;
    ASSERT_EQ(::posix_spawnp(&child, "sh", &actions, nullptr, argv, environ), 0);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char line[6] = {};
    // Five bytes of "ready" mean the exec happened, so close-on-exec descriptors are already
    // closed.
    ASSERT_EQ(::read(ready[0], line, 5), 5);
    ::close(ready[0]);

    lock->release();
    // The released file is unlinked; had the child inherited the descriptor, it would still hold
    // the lock on it.
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
    // A new launcher can also take the fresh lock while the spawned child is still alive.
    OtherLauncher other(game);
    EXPECT_EQ(other.outcome(), "held");
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);  // the child still runs

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// Failures other than a holder keep their own texts. A missing folder gives ENOENT's text, a
// linked game folder gives the invalid-folder text, and an injected EACCES on opening the lock
// gives its OS text.
TEST_F(GameFolderTest, UpdateLockFailuresOtherThanAHolderAreTheirOwnText) {
    auto missing = acquire_update_lock(scratch / "not-yet");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

    fs::create_directory_symlink(game, scratch / "game-link");
    EXPECT_EQ(acquire_update_lock(scratch / "game-link").error(), kInvalidGameFolderText);

    // Access denied is not taken for another window's lock, nor turned into the close-game text.
    InjectedFaults denied;
    denied.fail(FileOp::OpenLock, std::string(kUpdateLockName), EACCES);
    EXPECT_EQ(acquire_update_lock(game, &denied).error(), "Permission denied (os error 13)");

    // Resolving comes first and already refuses a folder or link at the lock's name.
    fs::create_directory(lock_path());
    // A folder at the lock's name is refused before any lock is attempted.
    EXPECT_EQ(acquire_update_lock(game).error(), path_blocked_text(kUpdateLockName));
    fs::remove(lock_path());
    fs::create_symlink(outside / "elsewhere.lock", lock_path());
    EXPECT_EQ(acquire_update_lock(game).error(), path_blocked_text(kUpdateLockName));
    // The link's target was never created, so the lock was not opened through the link.
    EXPECT_FALSE(exists_no_follow(outside / "elsewhere.lock"));
}

// ---- hiding the service files ----

TEST_F(GameFolderTest, HideServiceFilesHidesTheJournalAndCacheAndFollowsNoLink) {
    write_file(game / kJournalName, "{}\n");
    write_file(outside / "target", "");
    fs::create_symlink(outside / "target", game / kVerifiedCacheName);
    hide_service_files(game);
    EXPECT_EQ(stored_attributes(game / kJournalName), "0x2");
    EXPECT_EQ(stored_attributes(outside / "target"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(game / kVerifiedCacheName));

    // A missing game folder is neither created nor reported as a failure.
    hide_service_files(scratch / "not-yet");  // nothing there, nothing fails
    EXPECT_FALSE(exists_no_follow(scratch / "not-yet"));
}

}  // namespace
}  // namespace zelvora
