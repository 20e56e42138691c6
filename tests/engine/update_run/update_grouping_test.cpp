// Small files wait in their temporary files and are installed in groups. What a run shows and
// what it leaves must still be what the one-by-one order gives: progress that never falls back,
// and after a failure the files before it installed and journaled, the rest untouched.

#include "engine/game_folder/game_folder.hpp"
#include "engine/journal/journal.hpp"
#include "engine/update_run/download.hpp"
#include "engine/update_run/download_speed.hpp"
#include "engine/update_run/install_items.hpp"
#include "engine/update_run/update_run_fixture.hpp"

#include <array>
#include <cerrno>

namespace zelvora {
namespace {

using namespace zelvora::testing;

// Fails the n-th operation (1-based) of one kind on matching entries, once.
class NthFault final : public FileFaults {
public:
    NthFault(FileOp op, std::string name, std::size_t nth, int code)
        : op_(op), name_(std::move(name)), nth_(nth), code_(code) {}

    int inject(FileOp op, std::string_view name) const override {
        if (op != op_ || !matches(name)) return 0;
        return ++seen_ == nth_ ? code_ : 0;
    }

private:
    bool matches(std::string_view name) const {
        if (name_ == kAnyTempFile) return name.size() == kAnyTempFile.size() && name.starts_with(".tmp");
        return name == name_;
    }

    FileOp op_;
    std::string name_;
    std::size_t nth_;
    int code_;
    mutable std::atomic<std::size_t> seen_{0};
};

// The launch file and `count` small files "data/g/1.bin" ... after it.
std::vector<ClientFile> small_client(std::size_t count, std::size_t size_step = 0) {
    std::vector<ClientFile> files{launch_file()};
    for (std::size_t i = 1; i <= count; ++i) {
        files.push_back(
            {"data/g/" + std::to_string(i) + ".bin", "small " + std::to_string(i) + std::string(i * size_step, '.')});
    }
    return files;
}

class UpdateGrouping : public UpdateRunTest {
protected:
    std::size_t installed(const std::vector<ClientFile>& files, std::size_t end) const {
        std::size_t count = 0;
        for (std::size_t i = 0; i < end; ++i) count += fs::exists(at(files[i].path));
        return count;
    }

    void expect_journal_holds_exactly(const std::vector<ClientFile>& files) {
        auto journal = read_journal(folder());
        ASSERT_TRUE(journal) << journal.error();
        EXPECT_EQ(journal->size(), files.size());
        for (const ClientFile& file : files) EXPECT_TRUE(journal->contains(file.path)) << file.path;
    }

    void expect_non_decreasing_progress() const {
        const auto states = sink.states();
        ASSERT_FALSE(states.empty());
        for (std::size_t i = 1; i < states.size(); ++i) {
            EXPECT_GE(states[i].done_bytes, states[i - 1].done_bytes) << "event " << i;
            EXPECT_LE(states[i].done_bytes, states[i].total_bytes) << "event " << i;
        }
    }
};

// Every attempt reports at its first chunk (the clock stands still, so each is the first of its
// attempt): the files fetched and waiting for their group count as done, so the bytes shown
// only grow, and they end at the total.
TEST_F(UpdateGrouping, ProgressNeverGoesBackwards) {
    std::vector<ClientFile> files = small_client(150, 7);
    files.insert(files.begin() + 40, ClientFile{"data/large/a.bin", pattern_bytes(300'000, 1)});
    files.insert(files.begin() + 120, ClientFile{"data/large/b.bin", pattern_bytes(270'000, 2)});
    publish(files, 1);
    const CheckResult result = check();
    ASSERT_EQ(result.needed_items.size(), files.size());

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    const auto states = sink.states();
    ASSERT_GT(states.size(), files.size());
    expect_non_decreasing_progress();
    EXPECT_EQ(states.back().done_bytes, states.back().total_bytes);
    EXPECT_EQ(states.back().done_files, files.size());
    EXPECT_TRUE(leftovers().empty());
}

// A later file fails at every source while earlier ones wait: the waiting ones are installed
// and journaled first, and the run ends with the failure's text; nothing after it is fetched.
TEST_F(UpdateGrouping, LaterFileFailsWhileEarlierOnesWait) {
    const std::vector<ClientFile> files = small_client(5);
    publish(files, 1);
    serve(0, files[3], ScriptedReply::text(404, ""));
    serve(1, files[3], ScriptedReply::text(404, ""));
    const CheckResult result = check();

    auto updated = run(result);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), http_status_error(404, server.url(object_path(1, files[3]))));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(read_file(at(files[i].path)), files[i].content);
    EXPECT_EQ(installed(files, files.size()), 3u);
    expect_journal_holds_exactly({files[0], files[1], files[2]});
    EXPECT_EQ(object_requests(),
              (std::vector<std::string>{object_path(0, files[0]), object_path(0, files[1]), object_path(0, files[2]),
                                        object_path(0, files[3]), object_path(1, files[3])}));
    EXPECT_TRUE(leftovers().empty());
}

// The game holds a file of the group: the files before it are installed and journaled, the run
// ends with "ZELVORA_CLOSE_GAME" without another source, and the files after it, fetched
// already, are dropped as if they had never been fetched.
TEST_F(UpdateGrouping, MoveFailsMidGroupWithCloseGame) {
    const std::vector<ClientFile> files = small_client(5);
    publish(files, 1);
    write_file(at(files[3].path), "held by the game");
    const CheckResult result = check();
    faults.fail(FileOp::Move, "3.bin", EACCES);

    auto updated = run(result);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "ZELVORA_CLOSE_GAME");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(read_file(at(files[i].path)), files[i].content);
    EXPECT_EQ(read_file(at(files[3].path)), "held by the game");
    EXPECT_FALSE(fs::exists(at(files[4].path)));
    EXPECT_FALSE(fs::exists(at(files[5].path)));
    expect_journal_holds_exactly({files[0], files[1], files[2]});
    EXPECT_EQ(object_requests().size(), files.size());  // all from the first source
    EXPECT_EQ(selected.load(), 0u);
    EXPECT_TRUE(leftovers().empty());
}

// The journal cannot take the record of a file of the group: that file is in place (as when it
// is installed on its own), the run ends with the journal's text, and nothing after it changes.
TEST_F(UpdateGrouping, JournalAppendFailsMidGroup) {
    const std::vector<ClientFile> files = small_client(5);
    publish(files, 1);
    const CheckResult result = check();
    const NthFault journal_full(FileOp::Write, std::string(kJournalName), 4, ENOSPC);
    file_faults = &journal_full;

    auto updated = run(result);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), os_error(ENOSPC));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(read_file(at(files[i].path)), files[i].content);
    EXPECT_FALSE(fs::exists(at(files[4].path)));
    EXPECT_FALSE(fs::exists(at(files[5].path)));
    expect_journal_holds_exactly({files[0], files[1], files[2]});
    EXPECT_TRUE(leftovers().empty());
}

// The flush of one waiting file fails: that file alone is fetched again from the next source,
// the rest of the group is installed as fetched, and the next files come from the new source.
// The new source's speed window counts only bytes fetched from it: its baseline is taken right
// after the retry, with the rest of the group still waiting and counted.
TEST_F(UpdateGrouping, FailedFlushIsRetriedFromTheNextSource) {
    std::vector<ClientFile> files = small_client(5);
    const ClientFile large{"data/large.bin", pattern_bytes(400'000, 3)};
    files.push_back(large);
    publish(files, 1);
    const CheckResult result = check();
    const NthFault flush_fails(FileOp::Sync, std::string(kAnyTempFile), 3, EIO);  // files[2]
    file_faults = &flush_fails;

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    for (const ClientFile& file : files) EXPECT_EQ(read_file(at(file.path)), file.content) << file.path;
    expect_journal_holds_exactly(files);
    EXPECT_EQ(selected.load(), 1u);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i + 1 < files.size(); ++i) expected.push_back(object_path(0, files[i]));
    expected.push_back(object_path(1, files[2]));
    expected.push_back(object_path(1, large));
    EXPECT_EQ(object_requests(), expected);

    std::uint64_t small_bytes = 0;
    for (std::size_t i = 0; i + 1 < files.size(); ++i) small_bytes += files[i].content.size();
    const std::uint64_t baseline = small_bytes - files[2].content.size();
    std::optional<PatchState> first_large_event;
    for (const PatchState& state : sink.states()) {
        if (state.source == 1 && state.done_bytes > small_bytes) {
            first_large_event = state;
            break;
        }
    }
    ASSERT_TRUE(first_large_event);
    // The clock stands still: the window's least elapsed time divides what the new source gave.
    EXPECT_EQ(first_large_event->bytes_per_second,
              bytes_per_second(measured_speed(first_large_event->done_bytes, baseline, 0.0)));
    expect_non_decreasing_progress();
    EXPECT_TRUE(leftovers().empty());
}

// A group is installed once its first file has waited kGroupMaxAge, before the next file is
// fetched.
TEST_F(UpdateGrouping, GroupInstalledBecauseOfItsAge) {
    const std::vector<ClientFile> files = small_client(4);
    publish(files, 1);
    serve(0, files[2], [&](const RecordedRequest&) {
        clock.advance(kGroupMaxAge);
        return ScriptedReply::text(200, files[2].content);
    });
    std::atomic<std::size_t> installed_when_3_asked{99}, installed_when_4_asked{99};
    serve(0, files[3], [&](const RecordedRequest&) {
        installed_when_3_asked = installed(files, 3);
        return ScriptedReply::text(200, files[3].content);
    });
    serve(0, files[4], [&](const RecordedRequest&) {
        installed_when_4_asked = installed(files, 4);
        return ScriptedReply::text(200, files[4].content);
    });
    const CheckResult result = check();

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(installed_when_3_asked.load(), 3u);  // the launch file, 1 and 2: old enough
    EXPECT_EQ(installed_when_4_asked.load(), 3u);  // 3 waits in a new group
    EXPECT_EQ(installed(files, files.size()), files.size());
}

// A group is installed once it holds kGroupMaxBytes, before the next file is fetched.
TEST_F(UpdateGrouping, GroupInstalledBecauseOfItsBytes) {
    constexpr std::size_t kFilesPerGroup = kGroupMaxBytes / kGroupFileMaxBytes;
    static_assert(kFilesPerGroup < kGroupMaxFiles);
    std::vector<ClientFile> files{launch_file(pattern_bytes(kGroupFileMaxBytes, 0))};
    for (std::size_t i = 1; i <= kFilesPerGroup; ++i) {
        files.push_back({"data/full/" + std::to_string(i) + ".bin", pattern_bytes(kGroupFileMaxBytes, unsigned(i))});
    }
    publish(files, 1);
    std::atomic<std::size_t> installed_when_last_asked{0}, installed_when_one_before_asked{99};
    serve(0, files[kFilesPerGroup - 1], [&](const RecordedRequest&) {
        installed_when_one_before_asked = installed(files, kFilesPerGroup - 1);
        return ScriptedReply::text(200, files[kFilesPerGroup - 1].content);
    });
    serve(0, files[kFilesPerGroup], [&](const RecordedRequest&) {
        installed_when_last_asked = installed(files, kFilesPerGroup);
        return ScriptedReply::text(200, files[kFilesPerGroup].content);
    });
    const CheckResult result = check();

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(installed_when_one_before_asked.load(), 0u);
    EXPECT_EQ(installed_when_last_asked.load(), kFilesPerGroup);
    EXPECT_EQ(installed(files, files.size()), files.size());
    expect_non_decreasing_progress();
}

}  // namespace
}  // namespace zelvora
