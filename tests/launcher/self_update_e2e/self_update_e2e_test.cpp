// The self-update with real processes: a stand-in launcher (the probe, built from the same
// library) in a temporary folder updates itself from a local HTTPS server, starts the new
// executable and ends; the new one removes the previous copy. Failures at the download, the
// move and the start restore the original file byte for byte, and a kill -9 at any moment
// leaves a runnable launcher under its name and nothing beside it after the next start.

#include "engine/hashing/sha256.hpp"
#include "launcher/support/release_signer.hpp"
#include "support/file_contents.hpp"
#include "support/https_test_server.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::HttpsTestServer;
using test_support::kTestSignatureContext;
using test_support::ReleaseSigner;
using test_support::ScriptedReply;
using testing::read_file;
using testing::write_file;

std::vector<std::string> lines_of(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::optional<std::string> line_starting(const fs::path& path, std::string_view prefix) {
    for (const std::string& line : lines_of(path)) {
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    }
    return std::nullopt;
}

bool wait_for_line(const fs::path& path, std::string_view prefix, std::chrono::milliseconds limit,
                   std::chrono::microseconds poll = 5ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!line_starting(path, prefix)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

struct Child {
    pid_t pid = -1;
    // The exit code, or 128 + signal.
    int wait() const {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

Child spawn(const fs::path& program, const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
    std::vector<std::string> argv_text = {program.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = extra_env;
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    Child child;
    if (::posix_spawn(&child.pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
    return child;
}

// While it lives, this process adopts what its children leave running (it is their subreaper):
// a new launcher that an old one started becomes the test's own child once the old one has
// ended, so the test can wait for its end instead of guessing how long it takes.
class AdoptedChildren {
public:
    AdoptedChildren() { EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    ~AdoptedChildren() {
        wait_all();
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    AdoptedChildren(const AdoptedChildren&) = delete;
    AdoptedChildren& operator=(const AdoptedChildren&) = delete;

    // Waits for every child left. Called once the test's own children have been waited for, so
    // only adopted ones remain.
    static void wait_all() {
        int status = 0;
        while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {}
    }
};

class SelfUpdateE2E : public ::testing::Test {
protected:
    void SetUp() override {
        probe = read_file(ZELVORA_PROBE_PATH);
        ASSERT_GT(probe.size(), 1000u);
        old_bytes = probe + "\nZPROBE-ROLE-OLD";
        new_bytes = probe + "\nZPROBE-ROLE-NEW";
        root = fs::temp_directory_path() / ("zelvora-self-update-e2e-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        write_file(root / "ca.pem", server.ca_pem());
        serve(new_bytes);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void serve(const std::string& bytes, std::optional<std::string> sent = std::nullopt) {
        server.route("/downloads/zelvora-updater-release.json",
                     ScriptedReply::text(200, signer.description("9.0.0", bytes.size(), sha256_hex(bytes))));
        ScriptedReply body = ScriptedReply::text(200, sent ? *sent : bytes);
        // In pieces, so that the download takes a while and a kill can land inside it.
        const std::string whole = body.body();
        body.chunks.clear();
        for (std::size_t at = 0; at < whole.size(); at += 256 * 1024)
            body.chunks.push_back(whole.substr(at, 256 * 1024));
        body.chunk_gap = 1ms;
        server.route("/downloads/Launcher.exe", body);
    }

    // A fresh folder holding the old launcher; gives its path.
    fs::path install(const std::string& name) {
        folder = root / name;
        fs::create_directories(folder);
        launcher = folder / "Launcher";
        write_file(launcher, old_bytes);
        fs::permissions(launcher, fs::perms(0755));
        report = folder.parent_path() / (name + ".report");
        return launcher;
    }

    Child start_old(std::vector<std::string> extra = {}) {
        extra.push_back("ZELVORA_PROBE_ORIGIN=" + server.origin());
        extra.push_back("ZELVORA_PROBE_CA=" + (root / "ca.pem").string());
        extra.push_back("ZELVORA_PROBE_KEY=" + signer.public_key());
        extra.push_back("ZELVORA_PROBE_CONTEXT=" + std::string(kTestSignatureContext));
        extra.push_back("ZELVORA_PROBE_REPORT=" + report.string());
        return spawn(launcher, {}, extra);
    }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
        return found;
    }

    // What the update left beside the launcher, by what it holds: its download is partial, the
    // verified new copy, or the old executable caught between the two renames of the swap.
    std::string leftovers() const {
        std::vector<std::string> found;
        for (const std::string& name : names()) {
            if (name == "Launcher" || kNeighbours.contains(name)) continue;
            if (name == ".Launcher.zelvora-previous") {
                found.push_back("previous copy");
            } else if (name == ".Launcher.zelvora-lock") {
                found.push_back("lock");
            } else if (name.rfind(".Launcher.zelvora-download", 0) == 0) {
                const std::string bytes = read_file(folder / name);
                found.push_back(bytes == old_bytes   ? "old executable under the download's name"
                                : bytes == new_bytes ? "verified new copy"
                                                     : "partial download");
            } else {
                found.push_back(name);
            }
        }
        std::string text;
        for (const std::string& item : found) text += (text.empty() ? "" : " + ") + item;
        return text.empty() ? "nothing" : text;
    }

    // The launcher's name holds a complete old or new launcher that starts and answers.
    std::string runnable_role() {
        const std::string bytes = read_file(launcher);
        if (bytes != old_bytes && bytes != new_bytes) return "broken";
        const fs::path answer = folder.parent_path() / "role.txt";
        std::string command = "'" + launcher.string() + "' --role > '" + answer.string() + "'";
        if (std::system(command.c_str()) != 0) return "not runnable";
        std::string role = read_file(answer);
        while (!role.empty() && role.back() == '\n') role.pop_back();
        return role;
    }

    void expect_failure_restores(const std::string& text) {
        Child old = start_old();
        ASSERT_GT(old.pid, 0);
        EXPECT_EQ(old.wait(), 3);
        EXPECT_EQ(line_starting(report, "old-error "), text);
        EXPECT_EQ(read_file(launcher), old_bytes);
        EXPECT_EQ(fs::status(launcher).permissions(), fs::perms(0755));
        EXPECT_EQ(names(), std::set<std::string>{"Launcher"});
        EXPECT_FALSE(line_starting(report, "new-started "));
    }

    // The next start of the launcher found there removes everything an update left and nothing
    // of others', and keeps the launcher that runs.
    void expect_next_start_cleans_up(const std::string& role) {
        Child next = spawn(launcher, {"--start"}, {});
        ASSERT_GT(next.pid, 0);
        EXPECT_EQ(next.wait(), 0);
        std::set<std::string> expected = kNeighbours;
        expected.insert("Launcher");
        EXPECT_EQ(names(), expected);
        for (const std::string& name : kNeighbours) EXPECT_EQ(read_file(folder / name), "not the launcher's");
        EXPECT_EQ(runnable_role(), role);
    }

    // Files of others in the launcher's folder, which no start may take for its own leftovers:
    // another program's temporary file and another launcher's download.
    const std::set<std::string> kNeighbours = {".tmpAAAAAA", ".launcher-b.zelvora-downloadAAAAAA"};

    std::string probe, old_bytes, new_bytes;
    fs::path root, folder, launcher, report;
    ReleaseSigner signer;
    HttpsTestServer server;
};

TEST_F(SelfUpdateE2E, TheNewLauncherStartsAndRemovesThePreviousCopy) {
    AdoptedChildren adopted;
    install("success");
    Child old = start_old();
    ASSERT_GT(old.pid, 0);
    EXPECT_EQ(old.wait(), 0);
    EXPECT_EQ(line_starting(report, "old-exit "), "0");
    adopted.wait_all();  // the new launcher, to its end
    ASSERT_TRUE(line_starting(report, "new-done")) << read_file(report);

    EXPECT_EQ(line_starting(report, "new-previous "), sha256_hex(old_bytes));  // the old bytes, kept until then
    EXPECT_EQ(read_file(launcher), new_bytes);
    EXPECT_EQ(fs::status(launcher).permissions(), fs::perms(0755));
    EXPECT_EQ(names(), std::set<std::string>{"Launcher"});  // previous copy and lock gone
    EXPECT_EQ(runnable_role(), "new");
}

TEST_F(SelfUpdateE2E, AFailedDownloadRestoresNothingButTheOriginal) {
    install("download");
    std::string changed = new_bytes;
    changed[changed.size() / 2] ^= 0x20;
    serve(new_bytes, changed);
    expect_failure_restores("Не збігається SHA-256 нового лаунчера.");
}

TEST_F(SelfUpdateE2E, AFailedMoveIsRolledBack) {
    install("move");
    Child old = start_old({"ZELVORA_PROBE_FAIL_MOVE=.Launcher.zelvora-previous"});
    ASSERT_GT(old.pid, 0);
    EXPECT_EQ(old.wait(), 3);
    EXPECT_EQ(line_starting(report, "old-error "), "Input/output error (os error 5)");
    EXPECT_EQ(read_file(launcher), old_bytes);
    EXPECT_EQ(names(), std::set<std::string>{"Launcher"});
}

TEST_F(SelfUpdateE2E, ANewFileThatCannotStartIsSwappedBack) {
    install("start");
    serve("this signed release is not an executable\n" + std::string(4000, '.'));
    expect_failure_restores("Exec format error (os error 8)");
}

// kill -9 of the updating process while its download is surely under way: the server sends the
// first piece of the new launcher and holds the rest until the kill has landed. The launcher's
// name keeps the old launcher, and the next start removes the partial download.
TEST_F(SelfUpdateE2E, AKillDuringTheDownloadLeavesTheOldLauncher) {
    AdoptedChildren adopted;
    ScriptedReply held = ScriptedReply::text(200, new_bytes);
    const std::string whole = held.body();
    held.chunks = {whole.substr(0, whole.size() / 2), whole.substr(whole.size() / 2)};
    held.stall_after_chunks = 1;
    held.stall_for = 10min;  // ended by the server's stop at the latest
    server.route("/downloads/Launcher.exe", held);
    install("kill-in-download");
    for (const std::string& name : kNeighbours) write_file(folder / name, "not the launcher's");

    Child old = start_old();
    ASSERT_GT(old.pid, 0);
    // The partial download holding bytes is the launcher's own sign that it is in the middle.
    const auto partial_download = [&] {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            std::error_code error;
            if (name.rfind(".Launcher.zelvora-download", 0) == 0 && fs::file_size(entry.path(), error) > 0 && !error)
                return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;  // within its 35 s read limit
    while (!partial_download() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(partial_download()) << read_file(report);
    ::kill(old.pid, SIGKILL);
    EXPECT_EQ(old.wait(), 128 + SIGKILL);
    adopted.wait_all();

    EXPECT_FALSE(line_starting(report, "new-started "));
    EXPECT_EQ(read_file(launcher), old_bytes);
    EXPECT_NE(leftovers().find("partial download"), std::string::npos) << leftovers();
    EXPECT_EQ(runnable_role(), "old");

    expect_next_start_cleans_up("old");
    EXPECT_EQ(read_file(launcher), old_bytes);
}

// kill -9 of the updating process at random moments: every time, the launcher's name holds a
// complete old or new launcher that runs, and its next start leaves the folder as it was before
// the update, with that launcher under its name and the files of others beside it untouched. Half the kills land
// anywhere in the update, half within the swap of the names, the few milliseconds where it matters most.
TEST_F(SelfUpdateE2E, AKillAtAnyMomentLeavesARunnableLauncher) {
    AdoptedChildren adopted;
    // How long an undisturbed update takes, to spread the kills over it.
    install("calibration");
    const auto begin = std::chrono::steady_clock::now();
    Child calibration = start_old({"ZELVORA_PROBE_JITTER=1"});
    ASSERT_EQ(calibration.wait(), 0);
    const auto duration =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
    adopted.wait_all();
    ASSERT_TRUE(line_starting(report, "new-done")) << read_file(report);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> anywhere(0, duration.count() * 11 / 10);
    std::uniform_int_distribution<long> within_swap(0, 12'000);
    std::map<std::string, int> outcomes;
    constexpr int kKills = 24;
    for (int round = 0; round < kKills; ++round) {
        install("kill" + std::to_string(round));
        for (const std::string& name : kNeighbours) write_file(folder / name, "not the launcher's");
        const bool at_swap = round % 2 == 1;
        const auto delay = std::chrono::microseconds(at_swap ? within_swap(random) : anywhere(random));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ", kill " +
                     std::to_string(delay.count()) + " us after " + (at_swap ? "the swap began" : "the start"));
        Child old = start_old({"ZELVORA_PROBE_JITTER=1"});
        ASSERT_GT(old.pid, 0);
        if (at_swap) {
            ASSERT_TRUE(wait_for_line(report, "old-swap", 20s, 200us));
        }
        std::this_thread::sleep_for(delay);
        ::kill(old.pid, SIGKILL);
        const int code = old.wait();

        // A new launcher started before the kill runs on: its clean-up is waited for to its end.
        adopted.wait_all();
        if (line_starting(report, "new-started ")) {
            ASSERT_TRUE(line_starting(report, "new-done")) << read_file(report);
        }
        const std::string role = runnable_role();
        EXPECT_TRUE(role == "old" || role == "new") << role;
        ++outcomes[role + (code == 128 + SIGKILL ? " killed" : " ended first") + ", left: " + leftovers()];

        expect_next_start_cleans_up(role);
    }
    for (const auto& [outcome, count] : outcomes) std::printf("  %s: %d\n", outcome.c_str(), count);
}

}  // namespace
}  // namespace zelvora
