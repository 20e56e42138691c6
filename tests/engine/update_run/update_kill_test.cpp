// Update runs killed at random moments: a child process checks the folder and runs the update,
// and the test kills it with SIGKILL somewhere between the start of the run and its end. Neither
// the quick check nor the folder may carry the marks of that afterwards.

#include "engine/progress/patch_state.hpp"
#include "engine/update_run/update_run_fixture.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>

namespace zelvora {
namespace {

using namespace zelvora::testing;

inline constexpr std::string_view kOlderVersion = "10000000-0000-4000-8000-000000000001";
inline constexpr std::string_view kNewerClient = "20000000-0000-4000-8000-000000000002";

// Two versions of a small client. The launch file stays; the newer one changes half of the small
// files and every large one, drops files that the older one had (clean-up items once the older
// one was installed) and adds some.
struct TwoVersions {
    std::vector<ClientFile> older;
    std::vector<ClientFile> newer;
    std::vector<ClientFile> large;  // of both versions: served slowly, so kills land mid-download
};

TwoVersions two_versions() {
    TwoVersions v;
    const ClientFile exe = launch_file();
    v.older.push_back(exe);
    v.newer.push_back(exe);
    for (int i = 0; i < 24; ++i) {
        const std::string path = "data/s/" + std::to_string(i) + ".bin";
        v.older.push_back({path, "small " + std::to_string(i) + " of the older client"});
        v.newer.push_back({path, i % 2 ? v.older.back().content : "small " + std::to_string(i) + " of the newer one"});
    }
    for (unsigned i = 0; i < 3; ++i) {
        const std::string path = "data/l/" + std::to_string(i) + ".bin";
        v.older.push_back({path, pattern_bytes(280'000, 10 + i)});
        v.newer.push_back({path, pattern_bytes(280'000, 20 + i)});
        v.large.push_back(v.older.back());
        v.large.push_back(v.newer.back());
    }
    for (int i = 0; i < 3; ++i) {
        v.older.push_back({"data/old/" + std::to_string(i) + ".bin", "left out of the newer client"});
        v.newer.push_back({"data/new/" + std::to_string(i) + ".bin", "new in the newer client"});
    }
    return v;
}

class KilledUpdates : public UpdateRunTest {
protected:
    void SetUp() override {
        ca_file_ = scratch / "ca.pem";
        write_file(ca_file_, server.ca_pem());
        const std::random_device::result_type seed = std::random_device{}();
        RecordProperty("seed", std::to_string(seed));
        std::printf("random seed %u\n", seed);
        random_.seed(seed);
    }

    void publish_version(const TwoVersions& v, bool newer) {
        publish(newer ? v.newer : v.older, 1, newer ? kNewerClient : kOlderVersion);
        ScriptedReply slow;
        for (const ClientFile& file : v.large) {
            slow.chunks = pieces_of(file.content, 40'000);
            slow.chunk_gap = 3ms;
            for (std::size_t source = 0; source < 2; ++source) serve(source, file, slow);
        }
    }

    // A complete check and update in this process, as the player's next try would make it.
    void update_completely() {
        const CheckResult result = check();
        auto updated = run(result);
        ASSERT_TRUE(updated) << updated.error();
    }

    struct Child {
        pid_t pid = -1;
        std::chrono::steady_clock::time_point run_started;
    };

    // Starts a child that checks the folder and runs the update; answers once it has checked.
    Child start_child() {
        int ready[2];
        EXPECT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const std::string folder_text = folder().string();
        const std::string origin = server.origin();
        const std::string ca = ca_file_.string();
        const char* const args[] = {
            ZELVORA_UPDATE_RUN_CHILD, folder_text.c_str(), origin.c_str(), ca.c_str(), "3", nullptr};
        const pid_t pid = ::fork();
        EXPECT_GE(pid, 0) << "fork failed";
        if (pid == 0) {
            // Only async-signal-safe calls until exec: the ready pipe becomes descriptor 3, the
            // test's own descriptors (server sockets among them) stay behind.
            if (::dup2(ready[1], 3) < 0) ::_exit(3);
            ::close_range(4, ~0U, 0);
            ::execv(args[0], const_cast<char* const*>(args));
            ::_exit(3);
        }
        ::close(ready[1]);
        Child child{pid, {}};
        pollfd wait_for{ready[0], POLLIN, 0};
        char byte = 0;
        const bool checked = ::poll(&wait_for, 1, 60'000) == 1 && ::read(ready[0], &byte, 1) == 1;
        child.run_started = std::chrono::steady_clock::now();
        ::close(ready[0]);
        EXPECT_TRUE(checked) << "the child ended or hung before its check was done";
        return child;
    }

    // The child's status once it has ended.
    static int wait_for(const Child& child) {
        int status = 0;
        if (child.pid <= 0) return status;  // never waitpid(-1): not ours to reap
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}
        return status;
    }

    // Kills the child `delay` after its run started (unless it ended first); true when it was
    // killed rather than finished.
    static bool kill_after(const Child& child, std::chrono::microseconds delay) {
        if (child.pid <= 0) return false;  // kill(-1) would reach every process
        std::this_thread::sleep_until(child.run_started + delay);
        ::kill(child.pid, SIGKILL);
        return WIFSIGNALED(wait_for(child));
    }

    // How long one whole run of the child takes here: the span the kills are spread over.
    std::chrono::microseconds measure_whole_run() {
        const Child child = start_child();
        const int status = wait_for(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - child.run_started);
        std::printf("one whole run: %lld us\n", static_cast<long long>(took.count()));
        return took;
    }

    // The i-th of n moments spread over the run: one random moment in each n-th of it.
    std::chrono::microseconds moment(std::size_t i, std::size_t n, std::chrono::microseconds run) {
        std::uniform_real_distribution<double> within(0.0, 1.0);
        return std::chrono::microseconds(static_cast<std::int64_t>(
            static_cast<double>(run.count()) * (static_cast<double>(i) + within(random_)) / static_cast<double>(n)));
    }

    std::size_t temporary_files() const {
        std::size_t count = 0;
        for (const std::string& name : leftovers()) count += fs::path(name).filename().string().starts_with(".tmp");
        return count;
    }

    std::mt19937 random_;

private:
    fs::path ca_file_;
};

std::set<std::string> needed_paths(const CheckResult& result) {
    std::set<std::string> paths;
    for (const NeededItem& item : result.needed_items) paths.insert(item.target.path);
    return paths;
}

std::set<std::string> cleanup_paths(const CheckResult& result) {
    std::set<std::string> paths;
    for (const CleanupItem& item : result.cleanup_items) paths.insert(item.path);
    return paths;
}

// The older client is installed (its cache written), an update to the newer one is killed at a
// random moment, and the site goes back to the older client: the quick check then finds what
// the full check finds.
TEST_F(KilledUpdates, QuickCheckAgreesWithTheFullCheckAfterAKill) {
    constexpr std::size_t kKills = 20;
    const TwoVersions v = two_versions();
    publish_version(v, false);
    update_completely();
    publish_version(v, true);
    const std::chrono::microseconds whole_run = measure_whole_run();
    publish_version(v, false);
    update_completely();

    std::size_t killed = 0;
    for (std::size_t i = 0; i < kKills; ++i) {
        publish_version(v, true);
        const auto delay = moment(i, kKills, whole_run);
        SCOPED_TRACE("kill " + std::to_string(i) + " after " + std::to_string(delay.count()) + " us");
        killed += kill_after(start_child(), delay);

        publish_version(v, false);
        const std::optional<CheckResult> quick_result = quick();
        ASSERT_TRUE(quick_result);  // the launch file never changes
        const CheckResult full_result = check();
        EXPECT_EQ(state_from_check(*quick_result).phase, state_from_check(full_result).phase);
        EXPECT_EQ(needed_paths(*quick_result), needed_paths(full_result));
        EXPECT_EQ(cleanup_paths(*quick_result), cleanup_paths(full_result));

        auto updated = run(full_result);
        ASSERT_TRUE(updated) << updated.error();
    }
    EXPECT_GE(killed, kKills / 4);  // the kills do hit running updates
}

// Kills at random moments leave temporary files behind, the update lock too; the next run that
// completes removes every one of them, wherever the runs wrote.
TEST_F(KilledUpdates, OneCompleteRunClearsWhatKilledRunsLeft) {
    constexpr std::size_t kKills = 20;
    const TwoVersions v = two_versions();
    publish_version(v, false);
    update_completely();
    publish_version(v, true);
    const std::chrono::microseconds whole_run = measure_whole_run();

    // On a busy machine a child may start slowly, so its kills land before it writes anything:
    // a round of kills that left nothing is followed by another, a few rounds at most.
    constexpr std::size_t kMostKills = 3 * kKills;
    std::size_t most_left = 0;
    for (std::size_t i = 0; i < kMostKills && (i < kKills || most_left == 0); ++i) {
        // Each run goes the other way, so each has the same files to fetch.
        publish_version(v, i % 2 == 0);
        const auto delay = moment(i % kKills, kKills, whole_run);
        SCOPED_TRACE("kill " + std::to_string(i) + " after " + std::to_string(delay.count()) + " us");
        kill_after(start_child(), delay);
        most_left = std::max(most_left, temporary_files());
    }
    EXPECT_GT(most_left, 0u);  // the kills did leave something to clear

    update_completely();
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    const CheckResult after = check();
    EXPECT_TRUE(after.needed_items.empty());
}

}  // namespace
}  // namespace zelvora
