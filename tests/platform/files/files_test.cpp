// Metadata, hiding, temporary files, plain access and lock files, on real folders.

#include "platform/files/execute_permission.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/file_metadata.hpp"
#include "platform/files/file_test_support.hpp"
#include "platform/files/hide_file.hpp"
#include "platform/files/lock_file.hpp"
#include "platform/files/open_beneath.hpp"
#include "platform/files/temp_file.hpp"
#include "platform/files/temp_file_mark.hpp"
#include "support/leftover_temp_file.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <regex>

namespace zelvora {
namespace {

using testing::exists_no_follow;
using testing::InjectedFaults;
using testing::inode_of;
using testing::kernel_opens_in_one_call;
using testing::mode_of;
using testing::read_fd;
using testing::read_file;
using testing::store_attributes;
using testing::stored_attributes;
using testing::write_file;
using testing::write_leftover_temp_file;

// Each test gets its own scratch folder, removed with everything in it when the test ends.
class FilesTest : public ::testing::Test {
protected:
    // Anchors a name in the scratch folder, optionally with injected faults. A failure throws with
    // the error's text, so a broken setup fails the test with that message.
    AnchoredPath at(std::string_view name, const FileFaults* faults = nullptr) {
        auto anchored = AnchoredPath::from_path(scratch / name, faults);
        if (!anchored) throw std::runtime_error(anchored.error().description());
        return std::move(*anchored);
    }

    // Every kind of entry that is not a regular file, each made under its own name.
    struct NonRegular {
        // The expected attribute bits of each entry under the mask 0x410. A link to a folder
        // carries only 0x400: an entry is described as itself, not as its target.
        const char* name;
        std::uint32_t kind_bits;
    };
    static constexpr NonRegular kNonRegular[] = {
        {"folder", 0x10}, {"link-to-file", 0x400}, {"link-to-folder", 0x400}, {"dangling-link", 0x400},
        {"fifo", 0},      {"socket", 0},
    };
    // Also writes target.txt, whose unchanged content and mode later tests use as proof that no
    // link was followed. The dangling link points at "nowhere", which is never created.
    void make_non_regular_entries() {
        std::filesystem::create_directory(scratch / "folder");
        write_file(scratch / "target.txt", "target");
        std::filesystem::create_symlink(scratch / "target.txt", scratch / "link-to-file");
        std::filesystem::create_directory_symlink(scratch / "folder", scratch / "link-to-folder");
        std::filesystem::create_symlink(scratch / "nowhere", scratch / "dangling-link");
        ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0644), 0);
        int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string socket_path = (scratch / "socket").string();
        // The zero-initialised sun_path must keep one byte for the terminating zero, hence a
        // strict less-than.
        ASSERT_LT(socket_path.size(), sizeof address.sun_path);
        socket_path.copy(address.sun_path, socket_path.size());
        // bind creates the socket's file; the file stays after the descriptor is closed.
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(sock);
    }

    testing::ScratchFolder scratch;
};

// ---- metadata ----

TEST_F(FilesTest, MetadataDescribesTheEntryItselfAndRefusesAllButRegularFiles) {
    make_non_regular_entries();
    for (const NonRegular& entry : kNonRegular) {
        SCOPED_TRACE(entry.name);
        // metadata() accepts every kind of entry, while regular_file_metadata() refuses all of
        // them, whether it is given an anchored path or a plain path.
        auto found = metadata(at(entry.name));
        ASSERT_TRUE(found);
        // Only the folder and reparse bits are compared, since the other bits depend on the
        // entry's permissions.
        EXPECT_EQ(found->attributes & 0x410, entry.kind_bits);
        EXPECT_FALSE(found->is_regular());
        for (auto result : {regular_file_metadata(at(entry.name)), regular_file_metadata(scratch / entry.name)}) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().description(), "Not a regular file");
        }
    }
}

TEST_F(FilesTest, MetadataOfARegularFileCarriesSizeAndStoredAttributes) {
    write_file(scratch / "plain.bin", "12345");
    auto plain = regular_file_metadata(scratch / "plain.bin");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size, 5u);
    EXPECT_EQ(plain->attributes, 0x80u);  // nothing stored: "normal"
    EXPECT_EQ(plain->inode, inode_of(scratch / "plain.bin"));

    write_file(scratch / "marked.bin", "");
    // The stored 0x400 is dropped on reading (0x421 gives 0x21), because the entry's kind comes
    // from the file system, not from the stored text.
    store_attributes(scratch / "marked.bin", "0x421");  // a stored reparse bit must not make it a link
    auto marked = regular_file_metadata(scratch / "marked.bin");
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->attributes, 0x21u);
}

// Anyone can stamp a file far in the future; the time must stay in order, not wrap around.
TEST_F(FilesTest, MetadataOfAFarFutureFileKeepsItsTimeInRange) {
    write_file(scratch / "future.bin", "x");
    // A flags value of 0 makes utimensat follow links, which is fine for a plain file. If the time
    // wrapped, modified would come out in the past and the check below would fail.
    const timespec times[2] = {{10'000'000'000, 0}, {10'000'000'000, 0}};  // the year 2286
    ASSERT_EQ(::utimensat(AT_FDCWD, (scratch / "future.bin").c_str(), times, 0), 0);
    auto found = regular_file_metadata(scratch / "future.bin");
    ASSERT_TRUE(found);
    EXPECT_GT(found->modified, std::chrono::system_clock::now());
}

TEST_F(FilesTest, MetadataOfAMissingEntryIsNotFound) {
    // A missing file and a missing chain of folders must both give NotFound.
    for (auto result : {regular_file_metadata(scratch / "missing"), regular_file_metadata(scratch / "no/such/file")}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), IoErrorKind::NotFound);
    }
}

// ---- hiding ----

TEST_F(FilesTest, HidingAddsHiddenAndKeepsOtherAttributes) {
    struct Case {
        const char* stored;  // nullptr: nothing stored
        const char* after;
    };
    // Unreadable stored text counts as nothing stored, and stored normal or folder bits are
    // dropped, just as for with_hidden_attribute.
    const Case cases[] = {
        {nullptr, "0x2"}, {"0x1", "0x3"}, {"0x20", "0x22"}, {"0x80", "0x2"}, {"0x10", "0x2"}, {"garbage", "0x2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        std::filesystem::path file = scratch / "file.bin";
        // Each case starts from a new file that has no stored attributes.
        std::filesystem::remove(file);
        write_file(file, "x");
        if (c.stored) store_attributes(file, c.stored);
        ASSERT_TRUE(hide_regular_file(file));
        EXPECT_EQ(stored_attributes(file), c.after);
    }
}

TEST_F(FilesTest, HidingAFileAlreadyHiddenWritesNothing) {
    write_file(scratch / "hidden.bin", "x");
    // The text already has the hidden bit but in a form a rewrite would change, so finding it
    // unchanged shows nothing was written.
    store_attributes(scratch / "hidden.bin", "0x0022");  // a rewrite would store "0x22"
    ASSERT_TRUE(hide_regular_file(scratch / "hidden.bin"));
    EXPECT_EQ(stored_attributes(scratch / "hidden.bin"), "0x0022");
}

// Runs as the file's owner without root's override, as the launcher normally does: user extended
// attributes need write permission, which a read-only file lacks.
std::string hide_read_only_file_as_owner(const std::filesystem::path& file) {
    // The stored read-only bit 0x1 must survive next to the hidden bit, and the file must end with
    // mode 0444 again.
    write_file(file, "x");
    store_attributes(file, "0x1");
    if (::chmod(file.c_str(), 0444) != 0) return "chmod failed";
    auto hidden = hide_regular_file(file);
    if (!hidden) return "hide failed: " + hidden.error().description();
    if (stored_attributes(file) != "0x3") return "stored " + stored_attributes(file).value_or("(none)");
    struct stat info {};
    ::stat(file.c_str(), &info);
    if ((info.st_mode & 07777) != 0444) return "mode changed";
    return "ok";
}

TEST_F(FilesTest, HidingAReadOnlyFileKeepsItReadOnly) {
    std::filesystem::path file = scratch / "read-only.ini";
    // Without root the call runs directly. Root would bypass the permission check and so would not
    // test the read-only case.
    if (::geteuid() != 0) {
        EXPECT_EQ(hide_read_only_file_as_owner(file), "ok");
        return;
    }
    // As root, repeat it as an ordinary user in a child process.
    const uid_t nobody = 65534;
    // The child drops to uid 65534, so the folder is handed over for it to be able to create the
    // file in it.
    ASSERT_EQ(::chown(scratch.path().c_str(), nobody, nobody), 0);
    int report[2];
    // The child's EXPECTs would not reach this process, so it sends back one outcome string
    // through the pipe instead.
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves with _exit, so its stack is not unwound and its copy of the fixture never
    // removes the shared scratch folder.
    if (child == 0) {
        std::string outcome = "setuid failed";
        try {
            // The group is changed first, because after setuid the process may no longer change
            // it.
            if (::setgid(nobody) == 0 && ::setuid(nobody) == 0) outcome = hide_read_only_file_as_owner(file);
        } catch (const std::exception& error) {
            // The file helpers report failure by throwing, and the text of the exception becomes
            // the outcome.
            outcome = error.what();
        }
        (void)!::write(report[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(report[1]);
    // The parent has already closed its write end, so read_fd reaches end of file once the child
    // exits instead of waiting forever.
    std::string outcome = read_fd(report[0]);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(outcome, "ok");
}

// Every non-regular entry is refused. The stored attributes of target.txt and folder must stay
// absent, which shows that neither link was followed.
TEST_F(FilesTest, HidingRefusesAllButRegularFilesAndNeverFollowsALink) {
    make_non_regular_entries();
    for (const NonRegular& entry : kNonRegular) {
        SCOPED_TRACE(entry.name);
        auto result = hide_regular_file(scratch / entry.name);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().description(), "Not a regular file");
    }
    EXPECT_EQ(stored_attributes(scratch / "target.txt"), std::nullopt);
    EXPECT_EQ(stored_attributes(scratch / "folder"), std::nullopt);
}

// ---- execute permission ----

TEST_F(FilesTest, ExecuteGoesToTheOwnerAndToWhoeverMayRead) {
    struct Case {
        mode_t before;
        mode_t after;
    };
    // The owner always gets execute, and group or others get it only if they can read: 0604 gives
    // 0705 and 0000 gives 0100. The setuid bit 04000 is kept.
    const Case cases[] = {
        {0644, 0755}, {0600, 0700}, {0640, 0750}, {0604, 0705},   {0664, 0775},
        {0200, 0300}, {0000, 0100}, {0755, 0755}, {04644, 04755},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_execute_for_readers(c.before), c.after) << std::oct << c.before;
    }
    // On an open file, under the umask a new file is written with.
    for (const mode_t umask : {mode_t(022), mode_t(077), mode_t(027), mode_t(002)}) {
        SCOPED_TRACE(umask);
        // The umask is changed only around the creation and put back at once, so no other step
        // runs under it.
        const mode_t saved = ::umask(umask);
        auto temp = TempFile::create_beside(at("l2.exe"));
        ::umask(saved);
        ASSERT_TRUE(temp);
        ASSERT_TRUE(add_execute_for_readers(temp->fd()));
        // A new temporary file gets 0666 minus the umask, and execute is then added to that: umask
        // 027 gives 0640, which becomes 0750.
        EXPECT_EQ(mode_of(scratch / temp->name()), with_execute_for_readers(0666 & ~umask));
    }
}

TEST_F(FilesTest, OwnerExecuteIsAddedOnlyToARegularFileOfTheUser) {
    write_file(scratch / "l2.exe", "game");
    std::filesystem::permissions(scratch / "l2.exe", std::filesystem::perms(0644));
    // Only the owner's bit is added, so 0644 becomes 0744; a second call changes nothing and still
    // succeeds.
    ASSERT_TRUE(add_owner_execute(at("l2.exe")));
    EXPECT_EQ(mode_of(scratch / "l2.exe"), 0744u);  // the owner's bit only
    ASSERT_TRUE(add_owner_execute(at("l2.exe")));
    EXPECT_EQ(mode_of(scratch / "l2.exe"), 0744u);

    // A link in the file's place: refused, and its target keeps its mode.
    make_non_regular_entries();
    std::filesystem::permissions(scratch / "target.txt", std::filesystem::perms(0644));
    for (const NonRegular& entry : kNonRegular) {
        SCOPED_TRACE(entry.name);
        const mode_t before = mode_of(scratch / entry.name);
        // Every non-regular entry is refused, and its own mode is left as it was.
        auto result = add_owner_execute(at(entry.name));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().description(), "Not a regular file");
        EXPECT_EQ(mode_of(scratch / entry.name), before);
    }
    EXPECT_EQ(mode_of(scratch / "target.txt"), 0644u);

    // Another user's file is theirs to mark (only root can give a file away to try it).
    if (::geteuid() == 0) {
        // Run only as root, which can give the file to uid 65534. The call reports success but
        // leaves 0644, although root could have changed the mode.
        write_file(scratch / "theirs.exe", "game");
        std::filesystem::permissions(scratch / "theirs.exe", std::filesystem::perms(0644));
        ASSERT_EQ(::chown((scratch / "theirs.exe").c_str(), 65534, 65534), 0);
        EXPECT_TRUE(add_owner_execute(at("theirs.exe")));
        EXPECT_EQ(mode_of(scratch / "theirs.exe"), 0644u);
    }
}

// ---- temporary files ----

TEST_F(FilesTest, TempFileIsNamedBesideItsTargetWithTheUmaskModeAndVanishesWhenDropped) {
    // With umask 027 the temporary file must be created as 0640.
    const mode_t saved = ::umask(027);
    auto temp = TempFile::create_beside(at("target.bin"));
    ::umask(saved);
    ASSERT_TRUE(temp);
    // The name is ".tmp" followed by exactly six ASCII letters or digits.
    EXPECT_TRUE(std::regex_match(temp->name(), std::regex(R"(\.tmp[A-Za-z0-9]{6})")));
    std::filesystem::path made = scratch / temp->name();
    struct stat info {};
    ASSERT_EQ(::lstat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // After write_all and sync, the data can be read back through the file's path.
    ASSERT_TRUE(temp->write_all("data"));
    ASSERT_TRUE(temp->sync());
    EXPECT_EQ(read_file(made), "data");
    { TempFile dropped = std::move(*temp); }
    // Dropping the TempFile that owns it removes the file from the folder.
    EXPECT_FALSE(exists_no_follow(made));
}

TEST_F(FilesTest, TempFileNamesAreRecognisedExactly) {
    auto temp = TempFile::create_beside(at("target.bin"));
    ASSERT_TRUE(temp);
    EXPECT_TRUE(is_temp_file_name(temp->name()));
    // Any mix of upper-case letters, lower-case letters and digits in the six places is accepted.
    for (const char* name : {".tmpAAAAAA", ".tmpzz09Zz", ".tmp000000"}) EXPECT_TRUE(is_temp_file_name(name)) << name;
    // Laid out by hand: byte strings are split where a hex escape must end.
    // clang-format off
    for (const char* name : {".tmpAAAAA", ".tmpAAAAAAA", ".TMPAAAAAA", "tmpAAAAAAA", ".tmpAA-AAA", ".tmpAA.AAA",
                             ".tmpAA AAA", ".tmp\xd0\xb0" "AAAA", ""}) {
        // Refused: five or seven characters, an upper-case prefix, a missing dot, punctuation or a
        // space in the six places, non-ASCII bytes of the right total length, and the empty name.
        EXPECT_FALSE(is_temp_file_name(name)) << name;
    }
    // clang-format on
}

// Our temporary files carry our mark while they are temporary, and only then: an installed file
// or one a caller moved itself is a file like any other.
TEST_F(FilesTest, TempFileCarriesOurMarkUntilItIsMovedIntoPlace) {
    // A folder descriptor for the *_at checks, which look up names relative to it.
    UniqueFd folder(::open(scratch.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    auto persisted = TempFile::create_beside(at("installed.bin"));
    ASSERT_TRUE(persisted);
    EXPECT_TRUE(has_temp_file_mark_at(folder.get(), persisted->name()));
    // After persist the file at the target name no longer carries the mark.
    ASSERT_TRUE(std::move(*persisted).persist(at("installed.bin"), MoveMode::Replace));
    EXPECT_FALSE(has_temp_file_mark_at(folder.get(), "installed.bin"));

    auto disowned = TempFile::create_beside(at("moved.bin"));
    ASSERT_TRUE(disowned);
    const std::string name = disowned->name();
    // disown hands over the descriptor and removes the mark, but leaves the file under its
    // temporary name, so the test removes it itself.
    UniqueFd kept = std::move(*disowned).disown();
    EXPECT_FALSE(has_temp_file_mark_at(folder.get(), name));
    std::filesystem::remove(scratch / name);
}

// A caller's own prefix: the same six random characters after it, created exclusively and
// recognised only with that prefix; a prefix that would reach another folder is refused.
TEST_F(FilesTest, TempFileNamesWithTheCallersPrefix) {
    const std::string prefix = ".Launcher.zelvora-download";
    auto temp = TempFile::create_beside(at("Launcher"), 0700, prefix);
    ASSERT_TRUE(temp);
    EXPECT_TRUE(std::regex_match(temp->name(), std::regex(R"(\.Launcher\.zelvora-download[A-Za-z0-9]{6})")));
    EXPECT_TRUE(exists_no_follow(scratch / temp->name()));
    EXPECT_TRUE(is_temp_file_name(temp->name(), prefix));
    // A name made with a caller's prefix is not a plain ".tmp" name.
    EXPECT_FALSE(is_temp_file_name(temp->name()));
    for (const char* name : {".tmpAAAAAA", ".Launcher.zelvora-downloadAAAAA", ".Launcher.zelvora-downloadAAAAAAA",
                             ".launcher.zelvora-downloadAAAAAA", ".Launcher.zelvora-downloadAA/AAA"}) {
        // Refused with this prefix: the plain ".tmp" form, five or seven characters, a different
        // letter case in the prefix, and a slash among the six characters.
        EXPECT_FALSE(is_temp_file_name(name, prefix)) << name;
    }
    // An empty prefix or one containing a slash is refused with EINVAL before anything is created.
    for (const char* refused : {"", "sub/.tmp", "/"}) {
        auto made = TempFile::create_beside(at("Launcher"), 0700, refused);
        ASSERT_FALSE(made) << refused;
        EXPECT_EQ(made.error().os_code(), EINVAL);
    }
}

// Only regular files of our naming that carry our mark go; a file of the same name made by
// another program stays, every other kind stays, and a link's target is untouched.
TEST_F(FilesTest, LeftoverTemporaryFilesAreRemovedWithoutFollowingAnything) {
    // Every ".tmp" entry here has the right shape except ".tmpAbCd1" (five characters). Only
    // ".tmpAbCd12" is both marked and a regular file.
    make_non_regular_entries();
    write_leftover_temp_file(scratch / ".tmpAbCd12", "left by a killed run");
    write_leftover_temp_file(scratch / ".tmpAbCd1", "another name");
    write_file(scratch / ".tmpSaves1", "another program's file of the same shape");
    std::string made_by_mkstemp = (scratch / ".tmpXXXXXX").string();
    const int mkstemp_fd = ::mkstemp(made_by_mkstemp.data());
    ASSERT_GE(mkstemp_fd, 0);
    ::close(mkstemp_fd);
    std::filesystem::create_directory(scratch / ".tmpFolder");
    std::filesystem::create_symlink(scratch / "target.txt", scratch / ".tmpLinked");
    ASSERT_EQ(::mkfifo((scratch / ".tmpFifo00").c_str(), 0644), 0);
    UniqueFd folder(::open(scratch.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);

    auto removed = remove_marked_temp_files(folder.get());
    ASSERT_TRUE(removed) << removed.error().description();
    // Exactly one entry goes. The mkstemp file and ".tmpSaves1" have the right name but no mark,
    // and the rest are not regular files.
    EXPECT_EQ(*removed, 1u);
    EXPECT_FALSE(exists_no_follow(scratch / ".tmpAbCd12"));
    EXPECT_TRUE(exists_no_follow(scratch / ".tmpAbCd1"));
    EXPECT_EQ(read_file(scratch / ".tmpSaves1"), "another program's file of the same shape");
    EXPECT_TRUE(exists_no_follow(made_by_mkstemp));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(scratch / ".tmpFolder")));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(scratch / ".tmpLinked")));
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(scratch / ".tmpFifo00")));
    EXPECT_EQ(read_file(scratch / "target.txt"), "target");

    // A folder of many entries: every leftover goes, however the listing meets the removals.
    for (int i = 0; i < 500; ++i) {
        // Names run from .tmp100000 to .tmp100499, each with six digits after ".tmp".
        std::string name = ".tmp" + std::to_string(100000 + i);
        write_leftover_temp_file(scratch / name, "x");
        write_file(scratch / ("keep" + std::to_string(i)), "x");
    }
    removed = remove_marked_temp_files(folder.get());
    ASSERT_TRUE(removed);
    // One call removes all 500 leftovers and returns that count, even though it removes entries
    // while it is still reading the folder.
    EXPECT_EQ(*removed, 500u);
    EXPECT_TRUE(exists_no_follow(scratch / "keep499"));
    std::filesystem::remove(scratch / ".tmpSaves1");
    std::filesystem::remove(made_by_mkstemp);

    // With a caller's prefix only its names go, not even our marked ".tmp" files.
    write_leftover_temp_file(scratch / ".tmpAbCd12", "ours, of another kind");
    // Written without the mark, yet it is removed below: with a caller's prefix, the name and the
    // regular-file kind are all that is checked.
    write_file(scratch / ".L.zelvora-downloadAbCd12", "left by a killed run");
    write_file(scratch / ".M.zelvora-downloadAbCd12", "another prefix");
    std::filesystem::create_symlink(scratch / "target.txt", scratch / ".L.zelvora-downloadLinked");
    removed = remove_leftover_temp_files(folder.get(), ".L.zelvora-download");
    ASSERT_TRUE(removed);
    // Only the one prefixed regular file goes. The marked ".tmp" file, the other prefix and the
    // prefixed link all stay.
    EXPECT_EQ(*removed, 1u);
    EXPECT_FALSE(exists_no_follow(scratch / ".L.zelvora-downloadAbCd12"));
    EXPECT_TRUE(exists_no_follow(scratch / ".tmpAbCd12"));
    EXPECT_TRUE(exists_no_follow(scratch / ".M.zelvora-downloadAbCd12"));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(scratch / ".L.zelvora-downloadLinked")));
    EXPECT_EQ(read_file(scratch / "target.txt"), "target");
}

TEST_F(FilesTest, PersistWithReplaceOverwritesAFileOrALinkButNotItsTarget) {
    write_file(scratch / "outside.txt", "outside");
    write_file(scratch / "file.bin", "old");
    std::filesystem::create_symlink(scratch / "outside.txt", scratch / "link.bin");
    // For both a plain file and a link, persist replaces the entry itself. The link becomes a
    // regular file, and outside.txt stays as it was.
    for (const char* target : {"file.bin", "link.bin"}) {
        SCOPED_TRACE(target);
        auto temp = TempFile::create_beside(at(target));
        ASSERT_TRUE(temp);
        std::filesystem::path temp_path = scratch / temp->name();
        ASSERT_TRUE(temp->write_all("new"));
        store_attributes(temp_path, "0x2");
        auto moved = std::move(*temp).persist(at(target), MoveMode::Replace);
        ASSERT_TRUE(moved);
        EXPECT_FALSE(exists_no_follow(temp_path));
        EXPECT_FALSE(std::filesystem::is_symlink(scratch / target));
        EXPECT_EQ(read_file(scratch / target), "new");
        // The temporary file was marked hidden, yet the installed file has no stored attributes.
        EXPECT_EQ(stored_attributes(scratch / target), std::nullopt);  // "normal" before the move
        struct stat by_fd {};
        ::fstat(moved->get(), &by_fd);
        // The descriptor persist returns refers to the file now at the target name.
        EXPECT_EQ(by_fd.st_ino, inode_of(scratch / target));
    }
    EXPECT_EQ(read_file(scratch / "outside.txt"), "outside");
}

TEST_F(FilesTest, PersistWithoutReplaceLeavesAnExistingTargetAndRemovesTheTemporaryFile) {
    write_file(scratch / "taken.ini", "user's");
    auto temp = TempFile::create_beside(at("taken.ini"));
    ASSERT_TRUE(temp);
    std::filesystem::path temp_path = scratch / temp->name();
    auto refused = std::move(*temp).persist(at("taken.ini"), MoveMode::NoReplace);
    ASSERT_FALSE(refused);
    // NoReplace refuses an existing target with AlreadyExists, keeps the user's content, and still
    // removes the temporary file.
    EXPECT_EQ(refused.error().kind(), IoErrorKind::AlreadyExists);
    EXPECT_EQ(read_file(scratch / "taken.ini"), "user's");
    EXPECT_FALSE(exists_no_follow(temp_path));

    auto fresh = TempFile::create_beside(at("free.ini"));
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->write_all("copied"));
    // With a free name, NoReplace installs the file normally.
    ASSERT_TRUE(std::move(*fresh).persist(at("free.ini"), MoveMode::NoReplace));
    EXPECT_EQ(read_file(scratch / "free.ini"), "copied");
}

TEST_F(FilesTest, InjectedFaultsReachTheTemporaryFileAndAFailedMoveCleansUp) {
    // Rules are looked up each time an operation runs, so a rule added after creation still
    // applies.
    InjectedFaults faults;
    faults.fail(FileOp::Move, "game.dat", EACCES);
    auto temp = TempFile::create_beside(at("game.dat", &faults));
    ASSERT_TRUE(temp);
    std::filesystem::path temp_path = scratch / temp->name();
    // The write fault can only be added once the random name is known.
    faults.fail(FileOp::Write, temp->name(), ENOSPC);
    auto written = temp->write_all("x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().description(), "No space left on device (os error 28)");
    auto moved = std::move(*temp).persist(at("game.dat", &faults), MoveMode::Replace);
    ASSERT_FALSE(moved);
    // A move to the game file refused with EACCES maps to the page text shown here.
    EXPECT_EQ(page_text(io_run_error(moved.error())), "ZELVORA_CLOSE_GAME");
    EXPECT_FALSE(exists_no_follow(temp_path));
    // The failed move removes the temporary file and does not create the target.
    EXPECT_FALSE(exists_no_follow(scratch / "game.dat"));
}

// ---- plain access ----

TEST_F(FilesTest, OpeningRefusesLinksAndSpecialFilesWithoutBlocking) {
    make_non_regular_entries();
    for (const NonRegular& entry : kNonRegular) {
        SCOPED_TRACE(entry.name);
        // A FIFO opened for reading would normally wait for a writer; here it must be refused at
        // once. Opening a socket fails with a different system error, so its text is not compared.
        auto reading = open_for_reading(at(entry.name));
        ASSERT_FALSE(reading);
        if (std::string_view(entry.name) != "socket") {  // a socket cannot be opened at all
            EXPECT_EQ(reading.error().description(), "Not a regular file");
        }
    }
    // Appending through a link is refused, and the target's content is unchanged.
    auto appending = open_for_append(at("link-to-file"));
    ASSERT_FALSE(appending);
    EXPECT_EQ(appending.error().description(), "Not a regular file");
    EXPECT_EQ(read_file(scratch / "target.txt"), "target");
}

TEST_F(FilesTest, OpeningKeepsTheSizeItSawOnOpen) {
    write_file(scratch / "plain.bin", "12345");
    // The size is the one taken when the file was opened.
    auto opened = open_sized_for_reading(at("plain.bin"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size, 5u);
    EXPECT_EQ(read_fd(opened->fd.get()), "12345");
}

// A path opened as written takes exactly the caller's flags and mode, nothing of its own.
TEST_F(FilesTest, OpeningAPathAsWrittenKeepsTheCallersFlagsAndMode) {
    write_file(scratch / "target.txt", "target");
    std::filesystem::create_symlink(scratch / "target.txt", scratch / "link");

    // Without O_NOFOLLOW the link is followed, and no close-on-exec flag is added.
    auto followed = open_path(scratch / "link", O_RDONLY);
    ASSERT_TRUE(followed) << followed.error().description();
    EXPECT_EQ(read_fd(followed->get()), "target");
    EXPECT_EQ(::fcntl(followed->get(), F_GETFD) & FD_CLOEXEC, 0);

    auto refused = open_path(scratch / "link", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().os_code(), ELOOP);

    auto missing = open_path(scratch / "missing", O_RDONLY | O_CLOEXEC);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), IoErrorKind::NotFound);

    // The file must get exactly the 0700 that was asked for, and opening it again with O_EXCL must
    // give AlreadyExists.
    auto created = open_path(scratch / "new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    ASSERT_TRUE(created) << created.error().description();
    EXPECT_NE(::fcntl(created->get(), F_GETFD) & FD_CLOEXEC, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(created->get(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    auto again = open_path(scratch / "new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind(), IoErrorKind::AlreadyExists);
}

// One call below a folder refuses what walking the path component by component refuses.
TEST_F(FilesTest, OpeningBeneathAFolderRefusesLinksOnTheWayWaysOutAndAllButRegularFiles) {
    UniqueFd root(::open(scratch.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(root);
    // Skipped on kernels without openat2, where the file layer walks the path one component at a
    // time instead.
    if (!kernel_opens_in_one_call()) {
        GTEST_SKIP() << "this kernel has no openat2";
    }
    make_non_regular_entries();
    write_file(scratch / "sub/deeper/file.bin", "12345");
    std::filesystem::create_directory_symlink(scratch / "sub", scratch / "sub-link");

    auto file = open_beneath_for_reading(root.get(), "sub/deeper/file.bin");
    ASSERT_TRUE(file) << file.error().description();
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(read_fd(file->fd.get()), "12345");
    auto folder = open_folder_beneath(root.get(), "sub/deeper");
    ASSERT_TRUE(folder) << folder.error().description();
    // A folder opened beneath the root works as a root for the next open.
    auto leaf = open_beneath_for_reading(folder->get(), "file.bin");
    ASSERT_TRUE(leaf) << leaf.error().description();
    EXPECT_EQ(read_fd(leaf->fd.get()), "12345");

    const auto os = [](int code) { return IoError::from_errno(code).description(); };
    struct Case {
        const char* relative;
        std::string reading;  // the text of opening it as a file
        std::string folder;   // and as a folder; empty: it opens
    };
    // A link as the last component of a folder is opened as itself, and is not a folder.
    const Case cases[] = {
        {"sub-link/deeper/file.bin", os(ELOOP), os(ELOOP)},
        {"sub-link", os(ELOOP), os(ENOTDIR)},
        {"link-to-file", os(ELOOP), os(ENOTDIR)},
        {"link-to-folder", os(ELOOP), os(ENOTDIR)},
        {"dangling-link", os(ELOOP), os(ENOTDIR)},
        {"target.txt/x", os(ENOTDIR), os(ENOTDIR)},
        {"target.txt", "", os(ENOTDIR)},
        {"missing/file.bin", os(ENOENT), os(ENOENT)},
        {"../outside", os(EXDEV), os(EXDEV)},
        {"sub/../../outside", os(EXDEV), os(EXDEV)},
        {"/etc/hostname", os(EXDEV), os(EXDEV)},
        {"folder", "Not a regular file", ""},
        {"fifo", "Not a regular file", os(ENOTDIR)},
        {"socket", "Not a regular file", os(ENOTDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        auto reading = open_beneath_for_reading(root.get(), c.relative);
        // A successful open maps to the empty string, so one comparison covers both success and
        // each error text.
        EXPECT_EQ(reading ? std::string() : reading.error().description(), c.reading);
        auto opened = open_folder_beneath(root.get(), c.relative);
        EXPECT_EQ(opened ? std::string() : opened.error().description(), c.folder);
    }
}

TEST_F(FilesTest, AppendCreatesThenAddsAtTheEnd) {
    for (std::string_view piece : {"\nA\n", "\nB\n"}) {
        // The first open creates the file, and every later write goes to its end.
        auto fd = open_for_append(at("journal"));
        ASSERT_TRUE(fd);
        ASSERT_TRUE(write_all(fd->get(), piece));
    }
    EXPECT_EQ(read_file(scratch / "journal"), "\nA\n\nB\n");
    auto fd = open_for_reading(at("journal"));
    ASSERT_TRUE(fd);
    EXPECT_EQ(read_fd(fd->get()), "\nA\n\nB\n");
}

TEST_F(FilesTest, RemovingALinkRemovesOnlyTheLink) {
    write_file(scratch / "target.txt", "kept");
    std::filesystem::create_symlink(scratch / "target.txt", scratch / "link");
    ASSERT_TRUE(remove_file(at("link")));
    EXPECT_FALSE(exists_no_follow(scratch / "link"));
    EXPECT_EQ(read_file(scratch / "target.txt"), "kept");
    // After the link is gone, removing it again gives NotFound, and the target keeps its content.
    auto again = remove_file(at("link"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind(), IoErrorKind::NotFound);
}

// ---- lock files ----

TEST_F(FilesTest, LockFileIsExclusiveHiddenAndDeletedOnRelease) {
    auto lock = open_regular_file(scratch / "app.lock", true);
    ASSERT_TRUE(lock);
    // A new lock file is stored as hidden (0x2).
    EXPECT_EQ(stored_attributes(scratch / "app.lock"), "0x2");

    // flock belongs to the open file: a second open in the same process is refused, and closing
    // an unrelated descriptor of the same file (which drops fcntl locks) changes nothing.
    int plain = ::open((scratch / "app.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(plain, 0);
    ::close(plain);
    // The second open in the same process is refused, even after the unrelated descriptor was
    // closed.
    auto second = open_regular_file(scratch / "app.lock", true);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().is_lock_refused());

    // Releasing deletes the file, after which a new lock can be taken at the same path.
    lock->release();
    EXPECT_FALSE(exists_no_follow(scratch / "app.lock"));
    EXPECT_TRUE(open_regular_file(scratch / "app.lock", true));
}

TEST_F(FilesTest, LockFileRefusesAMissingFileWithoutCreateAndAnythingButARegularFile) {
    // Without create, a missing path gives NotFound and no file is made.
    auto missing = open_regular_file(scratch / "app.lock", false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), IoErrorKind::NotFound);
    EXPECT_FALSE(exists_no_follow(scratch / "app.lock"));

    make_non_regular_entries();
    for (const NonRegular& entry : kNonRegular) {
        for (bool create : {false, true}) {
            SCOPED_TRACE(std::string(entry.name) + (create ? " create" : ""));
            auto lock = open_regular_file(scratch / entry.name, create);
            ASSERT_FALSE(lock);
            EXPECT_EQ(lock.error().description(), "Not a regular file");
        }
    }
    // Even with create, the dangling link's target is not created.
    EXPECT_FALSE(exists_no_follow(scratch / "nowhere"));  // the dangling link was not followed
    int probe = ::open((scratch / "target.txt").c_str(), O_RDONLY | O_CLOEXEC);
    // The file behind link-to-file was not locked by the refused attempt, so a non-blocking flock
    // on it succeeds.
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
}

// Between the open and the flock, the holder releases (deletes) the file and a third process
// creates and locks a new one. Locking the deleted file must not count as holding the lock.
class BetweenOpenAndLock : public FileFaults {
public:
    // A fault source that fails no operation and runs one action in the gap between a lock file's
    // open and its flock.
    explicit BetweenOpenAndLock(std::function<void()> action) : action_(std::move(action)) {}
    int inject(FileOp, std::string_view) const override { return 0; }
    void between_open_and_lock(std::string_view) const override {
        // std::exchange sets fired_ on the first call, so later retries pass without running the
        // action again; fired_ is mutable because the hook is const.
        if (std::exchange(fired_, true)) return;
        action_();
    }

private:
    std::function<void()> action_;
    mutable bool fired_ = false;
};

TEST_F(FilesTest, LockingAFileDeletedMeanwhileNeverMakesTwoHolders) {
    std::filesystem::path path = scratch / "update.lock";
    auto first = open_regular_file(path, true);
    ASSERT_TRUE(first);
    std::optional<LockFile> third;
    // The action deletes the file that `second` has just opened, then creates and locks a new file
    // at the same path as `third`.
    BetweenOpenAndLock swap([&] {
        first->release();
        auto lock = open_regular_file(path, true);
        ASSERT_TRUE(lock);
        third.emplace(std::move(*lock));
    });
    auto second = open_regular_file(at("update.lock", &swap), true);
    // The lock on the deleted file does not count, and the new file at the name is held by
    // `third`, so `second` is refused.
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().is_lock_refused());
    ASSERT_TRUE(third && third->held());
    EXPECT_TRUE(exists_no_follow(path));
}

TEST_F(FilesTest, LockingAFileDeletedMeanwhileRetriesOnTheNewFile) {
    std::filesystem::path path = scratch / "update.lock";
    auto first = open_regular_file(path, true);
    ASSERT_TRUE(first);
    // The file is only deleted, not replaced, so `second` retries at the name, creates a new file
    // and holds it.
    BetweenOpenAndLock release([&] { first->release(); });
    auto second = open_regular_file(at("update.lock", &release), true);
    ASSERT_TRUE(second);
    ASSERT_TRUE(exists_no_follow(path));
    auto third = open_regular_file(path, true);  // the file at the name is the one held
    ASSERT_FALSE(third);
    EXPECT_TRUE(third.error().is_lock_refused());
}

TEST_F(FilesTest, RemoveUnheldLockDeletesOnlyALeftoverRegularFile) {
    write_file(scratch / "leftover.lock", "");
    // A regular file that nobody holds is deleted.
    remove_unheld_lock(scratch / "leftover.lock");
    EXPECT_FALSE(exists_no_follow(scratch / "leftover.lock"));

    auto held = open_regular_file(scratch / "held.lock", true);
    ASSERT_TRUE(held);
    // A file still held by a lock stays in place.
    remove_unheld_lock(scratch / "held.lock");
    EXPECT_TRUE(exists_no_follow(scratch / "held.lock"));

    make_non_regular_entries();
    for (const NonRegular& entry : kNonRegular) {
        SCOPED_TRACE(entry.name);
        // Links, folders, FIFOs and sockets are never removed, and target.txt keeps its content.
        remove_unheld_lock(scratch / entry.name);
        EXPECT_TRUE(exists_no_follow(scratch / entry.name));
    }
    EXPECT_EQ(read_file(scratch / "target.txt"), "target");
    // The function returns nothing, and a missing path is quietly ignored.
    remove_unheld_lock(scratch / "missing.lock");  // nothing to do, nothing thrown
}

}  // namespace
}  // namespace zelvora
