// The self-update in-process, over a stand-in executable in a temporary folder, a local HTTPS
// server and a fake process starter.

#include "launcher/self_update/self_update.hpp"

#include "engine/hashing/sha256.hpp"
#include "launcher/support/release_signer.hpp"
#include "platform/files/lock_file.hpp"
#include "support/file_contents.hpp"
#include "support/https_test_server.hpp"
#include "support/test_server_http.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using test_support::HttpsTestServer;
using test_support::kTestSignatureContext;
using test_support::ReleaseSigner;
using test_support::ScriptedReply;
using test_support::test_server_http;
using testing::read_file;
using testing::write_file;

// The description's path on the test server. It must match the route that replace_running_launcher
// asks for, because the environment gives only the origin.
constexpr const char* kDescriptionPath = "/downloads/zelvora-updater-release.json";
// The new executable is served here, and SelfUpdatesSwaps expects it as the second request, after
// the description.
constexpr const char* kExecutablePath = "/downloads/Launcher.exe";

// Fails the n-th call (1-based) of an operation on a name with an errno, or every call of an
// operation whatever the name; remembers the names that each operation met.
class ScriptedFaults final : public FileFaults {
public:
    // Registers a rule keyed by operation and exact name, mapping the n-th call to an errno.
    // Several calls can be scripted for one key, as the without-exchange case does with calls 1
    // and 2.
    void fail(FileOp op, std::string name, int error, int nth = 1) { rules_[{op, std::move(name)}][nth] = error; }
    // Needed for the download file, whose name has a random suffix. A name-independent rule is
    // checked before per-name rules and fails every call.
    void fail_any_name(FileOp op, int error) { any_name_[op] = error; }
    // Returns a copy taken under the lock, so the caller's set does not change afterwards.
    std::set<std::string> names_met(FileOp op) const {
        std::lock_guard lock(mutex_);
        auto found = met_.find(op);
        return found == met_.end() ? std::set<std::string>{} : found->second;
    }
    // Records every name, so names_met also lists calls that failed. Calls are counted only for
    // names that have a rule. For example, with fail(Move, "Launcher", EIO, 2), the first move of
    // Launcher counts 1 and returns 0, and the second counts 2 and returns EIO. A return of 0
    // means no fault.
    int inject(FileOp op, std::string_view name) const override {
        std::lock_guard lock(mutex_);
        met_[op].insert(std::string(name));
        if (auto any = any_name_.find(op); any != any_name_.end()) return any->second;
        auto rule = rules_.find({op, std::string(name)});
        if (rule == rules_.end()) return 0;
        const int call = ++calls_[{op, std::string(name)}];
        auto error = rule->second.find(call);
        return error == rule->second.end() ? 0 : error->second;
    }

private:
    using Key = std::pair<FileOp, std::string>;
    // The members are mutable because inject is const yet must count calls and record names under
    // the lock.
    mutable std::mutex mutex_;
    std::map<Key, std::map<int, int>> rules_;
    std::map<FileOp, int> any_name_;
    mutable std::map<Key, int> calls_;
    mutable std::map<FileOp, std::set<std::string>> met_;
};

// Records each requested path instead of starting a process. It returns the configured error, if
// any, so tests can script a refused or elevation-requiring start.
class FakeStarter final : public ExecutableStarter {
public:
    Status<StartError> start(const fs::path& executable) override {
        started.push_back(executable);
        if (start_error) return zelvora::fail(*start_error);
        return done;
    }
    Status<> start_elevated(const fs::path& executable) override {
        elevated.push_back(executable);
        if (elevated_error) return zelvora::fail(*elevated_error);
        return done;
    }

    std::optional<StartError> start_error;
    std::optional<std::string> elevated_error;
    std::vector<fs::path> started;
    std::vector<fs::path> elevated;
};

class SelfUpdate : public ::testing::Test {
protected:
    // The folder name combines the pid with a random number, so repeated runs and parallel
    // processes do not collide. The executable is given mode 0750, which the success test expects
    // to survive the swap. The description announces 0.2.11 with new_bytes' size and SHA-256, and
    // the executable route serves those same bytes.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("zelvora-self-update-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        executable = folder / "Launcher";
        write_file(executable, old_bytes);
        fs::permissions(executable, fs::perms(0750));
        serve_release("0.2.11", new_bytes);
        server.route(kExecutablePath, ScriptedReply::text(200, new_bytes));
    }
    // The error_code overload keeps a removal failure from throwing out of TearDown.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The signed description covers `bytes`' size and hash, so a test can announce another version
    // or different bytes than the server will send.
    void serve_release(std::string_view version, const std::string& bytes) {
        server.route(kDescriptionPath,
                     ScriptedReply::text(200, signer.description(version, bytes.size(), sha256_hex(bytes))));
    }

    // executable_path reads the member on each call. request_exit records exit codes instead of
    // ending the test process, and every file operation passes through `faults`.
    SelfUpdateEnvironment environment() {
        SelfUpdateEnvironment env;
        env.site.origin = server.origin();
        env.site.http = test_server_http(server);
        env.site.trust = {signer.public_key(), std::string(kTestSignatureContext), "0.2.10"};
        env.executable_path = [this]() -> Result<fs::path> { return executable; };
        env.starter = &starter;
        env.request_exit = [this](int code) { exit_codes.push_back(code); };
        env.faults = &faults;
        return env;
    }

    // Builds a fresh environment per run, so changes to starter, faults or routes made after SetUp
    // take effect.
    Status<> run() { return replace_running_launcher(environment()); }

    // The lock and previous-copy names are hidden names built from the executable's file name, so
    // tests can place things at them in advance.
    fs::path lock_path() const { return folder / ".Launcher.zelvora-lock"; }
    fs::path previous_path() const { return folder / ".Launcher.zelvora-previous"; }

    // Lists only the folder's top level, by file name.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
        return found;
    }

    // After a failure: the executable as it was, nothing else in the folder, nothing started.
    void expect_untouched(const std::set<std::string>& extra = {}) {
        // Also asserts that no exit was requested. Callers check separately whether a start was
        // attempted, since some failures happen after one.
        EXPECT_EQ(read_file(executable), old_bytes);
        std::set<std::string> expected = extra;
        expected.insert("Launcher");
        EXPECT_EQ(names(), expected);
        EXPECT_TRUE(exit_codes.empty());
    }

    // 5015 and 70015 bytes: different sizes and contents, so every check can tell old from new.
    const std::string old_bytes = std::string("#!old launcher\n") + std::string(5000, 'o');
    const std::string new_bytes = std::string("#!new launcher\n") + std::string(70000, 'n');
    fs::path folder;
    fs::path executable;
    ReleaseSigner signer;
    HttpsTestServer server;
    FakeStarter starter;
    ScriptedFaults faults;
    std::vector<int> exit_codes;
};

// After success the executable holds the new bytes, the previous name holds the old ones, the lock
// file is gone and the mode is still 0750. The same path is started once, without elevation, and
// exit code 0 is requested. Exactly two requests are made, description then executable.
TEST_F(SelfUpdate, SwapsStartsTheNewExecutableAndAsksToExit) {
    auto updated = run();
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(read_file(executable), new_bytes);
    EXPECT_EQ(read_file(previous_path()), old_bytes);
    EXPECT_EQ(names(), (std::set<std::string>{"Launcher", ".Launcher.zelvora-previous"}));  // lock gone
    EXPECT_EQ(fs::status(executable).permissions(), fs::perms(0750));
    EXPECT_EQ(starter.started, std::vector<fs::path>{executable});
    EXPECT_TRUE(starter.elevated.empty());
    EXPECT_EQ(exit_codes, std::vector<int>{0});
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, kDescriptionPath);
    EXPECT_EQ(requests[1].path, kExecutablePath);
}

// The download is written under a name that only this launcher makes, beside files of others
// that look like temporary files, which the update leaves alone.
TEST_F(SelfUpdate, TheDownloadIsNamedForThisLauncherAlone) {
    // Names that look like temporary or download files of other launchers. They must keep their
    // contents and stay in the folder.
    const std::set<std::string> neighbours = {".tmpAAAAAA", ".launcher-b.zelvora-downloadAAAAAA"};
    for (const std::string& name : neighbours) write_file(folder / name, "not ours");
    ASSERT_TRUE(run());
    // Exactly one name was written, and it matches the executable's name followed by six letters
    // or digits, so neither neighbour was touched.
    const std::set<std::string> written = faults.names_met(FileOp::Write);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(std::regex_match(*written.begin(), std::regex(R"(\.Launcher\.zelvora-download[A-Za-z0-9]{6})")))
        << *written.begin();
    std::set<std::string> expected = neighbours;
    expected.insert({"Launcher", ".Launcher.zelvora-previous"});
    EXPECT_EQ(names(), expected);
    for (const std::string& name : neighbours) EXPECT_EQ(read_file(folder / name), "not ours");
}

// An existing previous copy is overwritten by the executable being replaced, not kept.
TEST_F(SelfUpdate, ALeftoverPreviousCopyIsReplacedByTheRunningExecutable) {
    write_file(previous_path(), "an older launcher");
    ASSERT_TRUE(run());
    EXPECT_EQ(read_file(previous_path()), old_bytes);
    EXPECT_EQ(read_file(executable), new_bytes);
}

// Given a symlink, the update changes the target's folder. The link stays a link, and the path
// started is the link as it was given.
TEST_F(SelfUpdate, StartedFromALinkTheFilesChangeBesideTheTarget) {
    const fs::path link = folder / "launcher-link";
    fs::create_symlink(executable, link);
    SelfUpdateEnvironment env = environment();
    env.executable_path = [&]() -> Result<fs::path> { return link; };
    ASSERT_TRUE(replace_running_launcher(env));
    EXPECT_EQ(read_file(executable), new_bytes);
    EXPECT_EQ(read_file(previous_path()), old_bytes);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(starter.started, std::vector<fs::path>{link});  // path A is started
}

// A 404 and a description no newer than 0.2.10 give the same text and leave the folder alone. The
// count of 2 is the two description requests.
TEST_F(SelfUpdate, NoNewerRelease) {
    server.route(kDescriptionPath, ScriptedReply::text(404, ""));
    auto missing = run();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Новішої версії лаунчера немає.");
    expect_untouched();

    serve_release("0.2.10", new_bytes);
    auto same = run();
    ASSERT_FALSE(same);
    EXPECT_EQ(same.error(), "Новішої версії лаунчера немає.");
    expect_untouched();
    EXPECT_EQ(server.request_count(), 2u);  // the executable was never asked for
}

// Flipping the lowest bit of byte 1000 keeps the size and changes the hash. As the table shows, a
// body one byte long is refused by size, while one byte short and one byte changed are both
// refused by SHA-256.
TEST_F(SelfUpdate, DownloadFailuresLeaveTheExecutableUntouched) {
    std::string changed = new_bytes;
    changed[1000] ^= 1;
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string text;
    };
    std::vector<Case> cases = {
        {"one_byte_longer", ScriptedReply::text(200, new_bytes + "x"),
         "Розмір нового EXE відрізняється від підписаного."},
        {"one_byte_shorter", ScriptedReply::text(200, new_bytes.substr(1)), "Не збігається SHA-256 нового лаунчера."},
        {"one_byte_changed", ScriptedReply::text(200, changed), "Не збігається SHA-256 нового лаунчера."},
        {"missing", ScriptedReply::text(404, ""), http_status_error(404, server.url(kExecutablePath))},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Routes each case's reply in place of the previous one before running.
        server.route(kExecutablePath, c.reply);
        auto updated = run();
        ASSERT_FALSE(updated);
        EXPECT_EQ(updated.error(), c.text);
        expect_untouched();
        EXPECT_TRUE(starter.started.empty());
    }
}

// The server offers 8 times new_bytes' size in 16 KiB pieces. The download must stop with the size
// error without writing anything into the folder.
TEST_F(SelfUpdate, AFloodingServerIsCutAtTheSignedSize) {
    // Announces far more than the signed size and keeps sending: the first piece past the size
    // ends the download.
    server.route(kExecutablePath, ScriptedReply::pattern(8 * new_bytes.size(), 16 * 1024));
    auto updated = run();
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "Розмір нового EXE відрізняється від підписаного.");
    expect_untouched();
}

// While another holder keeps the lock file open, the update refuses at once. Once the holder
// releases it, the folder holds only the untouched executable.
TEST_F(SelfUpdate, AnotherUpdateOfTheSameExecutableHoldsTheLock) {
    auto held = open_regular_file(lock_path(), true);
    ASSERT_TRUE(held) << held.error().description();
    auto updated = run();
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "Цей лаунчер вже оновлюється.");
    EXPECT_EQ(read_file(executable), old_bytes);
    held->release();
    expect_untouched();
}

// A directory, or a symlink to the executable itself, at the previous name ends the update with
// "Not a regular file" before the executable is moved. The entry stays where it was.
TEST_F(SelfUpdate, AFolderOrLinkAtThePreviousNameStopsBeforeAnythingMoves) {
    fs::create_directory(previous_path());
    auto folder_there = run();
    ASSERT_FALSE(folder_there);
    EXPECT_EQ(folder_there.error(), "Not a regular file");
    expect_untouched({".Launcher.zelvora-previous"});
    fs::remove(previous_path());

    fs::create_symlink(executable, previous_path());
    auto link_there = run();
    ASSERT_FALSE(link_there);
    EXPECT_EQ(link_there.error(), "Not a regular file");
    expect_untouched({".Launcher.zelvora-previous"});
}

// A directory at the lock name is refused in the same way, and the directory is left in place.
TEST_F(SelfUpdate, AFolderAtTheLockNameIsNotARegularFile) {
    fs::create_directory(lock_path());
    auto updated = run();
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "Not a regular file");
    expect_untouched({".Launcher.zelvora-lock"});
}

// A start error with its second member true leads to start_elevated on the same path. When that
// succeeds, the update completes and exit code 0 is requested.
TEST_F(SelfUpdate, AStartThatNeedsElevationIsRetriedThroughThePrompt) {
    starter.start_error = StartError{"The requested operation requires elevation. (os error 740)", true};
    ASSERT_TRUE(run());
    EXPECT_EQ(starter.elevated, std::vector<fs::path>{executable});
    EXPECT_EQ(read_file(executable), new_bytes);
    EXPECT_EQ(exit_codes, std::vector<int>{0});
}

// File systems without RENAME_EXCHANGE: two renames, as on any system.
TEST_F(SelfUpdate, WithoutExchangeTheExecutableIsRenamedAsideThenReplaced) {
    // EINVAL on the first move of "Launcher" stands for missing RENAME_EXCHANGE. The update must
    // then rename the executable aside and move the download into place, ending with the same
    // files as an exchange.
    faults.fail(FileOp::Move, "Launcher", EINVAL);
    ASSERT_TRUE(run());
    EXPECT_EQ(read_file(executable), new_bytes);
    EXPECT_EQ(read_file(previous_path()), old_bytes);
    EXPECT_EQ(names(), (std::set<std::string>{"Launcher", ".Launcher.zelvora-previous"}));
}

// A step of the update that fails, and what the folder must hold afterwards.
enum class LeftBehind {
    OldExecutableAlone,   // rolled back: the executable as it was, nothing beside it
    NewInPlaceOldBeside,  // the roll-back itself failed: as the failed step found them
};

// `nth` counts calls of `op` on `name`, starting at 1. It is ignored when `name` is null, because
// an any-name rule fails every call.
struct FileFault {
    FileOp op;
    const char* name;  // nullptr: any name (the temporary file's name is random)
    int error;
    int nth = 1;
};

// `text` is the whole expected error, and `starts` is how many times FakeStarter::start was
// called.
struct RollBackCase {
    const char* name;
    std::vector<FileFault> faults;
    std::optional<StartError> start_error;
    std::optional<std::string> elevated_error;
    const char* text;
    LeftBehind left;
    std::size_t starts;  // how often the new executable was started
};

// Cases print by name, so a failure names the row.
void PrintTo(const RollBackCase& test, std::ostream* out) { *out << test.name; }

// Uses the SelfUpdate fixture, so each row starts from the same folder, server and fakes.
class SelfUpdateRollBack : public SelfUpdate, public ::testing::WithParamInterface<RollBackCase> {};

// Installs the row's file faults and start results before a single run, then checks the text, the
// start count and the folder.
TEST_P(SelfUpdateRollBack, FailsWithTheStepsTextAndLeavesTheFolderAsExpected) {
    const RollBackCase& test = GetParam();
    for (const FileFault& fault : test.faults) {
        // A null name becomes an any-name rule, the only way to hit the randomly named download.
        if (fault.name == nullptr) {
            faults.fail_any_name(fault.op, fault.error);
        } else {
            faults.fail(fault.op, fault.name, fault.error, fault.nth);
        }
    }
    starter.start_error = test.start_error;
    starter.elevated_error = test.elevated_error;

    auto updated = run();
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), test.text);
    EXPECT_EQ(starter.started.size(), test.starts);
    // OldExecutableAlone reuses expect_untouched. The other outcome expects the new bytes in
    // place, the old bytes at the previous name, and no exit requested.
    switch (test.left) {
        case LeftBehind::OldExecutableAlone: expect_untouched(); break;
        case LeftBehind::NewInPlaceOldBeside:
            EXPECT_EQ(read_file(executable), new_bytes);
            EXPECT_EQ(read_file(previous_path()), old_bytes);
            EXPECT_TRUE(exit_codes.empty());
            break;
    }
}

// "Launcher" is the executable's own name: its first move is the exchange (or, where the file
// system has no RENAME_EXCHANGE, the rename aside), its second the move back or into place.
INSTANTIATE_TEST_SUITE_P(
    FailingSteps, SelfUpdateRollBack,
    ::testing::Values(RollBackCase{"WriteOfTheNewExecutable",
                                   {{FileOp::Write, nullptr, ENOSPC}},
                                   {},
                                   {},
                                   "No space left on device (os error 28)",
                                   LeftBehind::OldExecutableAlone,
                                   0},
                      RollBackCase{"FlushOfTheNewExecutable",
                                   {{FileOp::Sync, nullptr, ENOSPC}},
                                   {},
                                   {},
                                   "No space left on device (os error 28)",
                                   LeftBehind::OldExecutableAlone,
                                   0},
                      // The plain system text.
                      RollBackCase{"Exchange",
                                   {{FileOp::Move, "Launcher", EACCES}},
                                   {},
                                   {},
                                   "Permission denied (os error 13)",
                                   LeftBehind::OldExecutableAlone,
                                   0},
                      RollBackCase{"MoveToThePreviousName",
                                   {{FileOp::Move, ".Launcher.zelvora-previous", EIO}},
                                   {},
                                   {},
                                   "Input/output error (os error 5)",
                                   LeftBehind::OldExecutableAlone,
                                   0},
                      RollBackCase{"Start",
                                   {},
                                   StartError{"Exec format error (os error 8)", false},
                                   {},
                                   "Exec format error (os error 8)",
                                   LeftBehind::OldExecutableAlone,
                                   1},
                      RollBackCase{"DeclinedElevationPrompt",
                                   {},
                                   StartError{"requires elevation", true},
                                   "The operation was canceled by the user. (os error 1223)",
                                   "The operation was canceled by the user. (os error 1223)",
                                   LeftBehind::OldExecutableAlone,
                                   1},
                      // The exchange back after a refused start fails: its own text, not the start's.
                      RollBackCase{"ExchangeBackAfterAFailedStart",
                                   {{FileOp::Move, "Launcher", EIO, 2}},
                                   StartError{"start refused", false},
                                   {},
                                   "Input/output error (os error 5)",
                                   LeftBehind::NewInPlaceOldBeside,
                                   1},
                      RollBackCase{"WithoutExchangeMoveIntoPlace",
                                   {{FileOp::Move, "Launcher", EINVAL, 1}, {FileOp::Move, "Launcher", EIO, 2}},
                                   {},
                                   {},
                                   "failed to persist temporary file: Input/output error (os error 5)",
                                   LeftBehind::OldExecutableAlone,
                                   0},
                      RollBackCase{"WithoutExchangeStart",
                                   {{FileOp::Move, "Launcher", EINVAL, 1}},
                                   StartError{"start refused", false},
                                   {},
                                   "start refused",
                                   LeftBehind::OldExecutableAlone,
                                   1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvora
