// The downloads of an update run against a local HTTPS server with two or three sources.

#include "common/text/text_case.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "engine/journal/journal.hpp"
#include "engine/journal/verified_cache.hpp"
#include "engine/update_run/download.hpp"
#include "engine/update_run/install_items.hpp"
#include "engine/update_run/update_run_fixture.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <map>
#include <thread>

namespace zelvora {
namespace {

using namespace zelvora::testing;

// The run against a check whose sources are cut down to the first `count`.
CheckResult with_sources(CheckResult check, std::size_t count) {
    check.manifest.sources.resize(count);
    return check;
}

TEST_F(UpdateRunTest, InstallsEveryFileOverOneConnection) {
    const ClientFile exe = launch_file();
    const ClientFile data{"data/maps/a.bin", pattern_bytes(100'000, 1)};
    const ClientFile option{"system/Option.ini", "[opt]\n"};
    publish({exe, data, option});
    const CheckResult result = check();
    ASSERT_EQ(result.needed_items.size(), 3u);
    const std::size_t connections_before = server.accepted_connections();
    const std::size_t catalogue_fetches_before = catalogue_requests();

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();

    EXPECT_EQ(read_file(at(exe.path)), exe.content);
    EXPECT_EQ(read_file(at(data.path)), data.content);
    EXPECT_EQ(read_file(at(option.path)), option.content);
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(selected.load(), 0u);

    // One connection for the version check, one shared by every download.
    EXPECT_EQ(server.accepted_connections() - connections_before, 2u);
    EXPECT_EQ(catalogue_requests() - catalogue_fetches_before, 1u);  // no cleaning phase, no second fetch
    EXPECT_EQ(object_requests(),
              (std::vector<std::string>{object_path(0, exe), object_path(0, data), object_path(0, option)}));
    for (const auto& request : server.requests()) EXPECT_EQ(request.user_agent, "ZELVORA-Updater/0.2.10");

    // Settings files are never journaled; the cache vouches for the whole catalogue.
    auto journal = read_journal(folder());
    ASSERT_TRUE(journal) << journal.error();
    EXPECT_EQ(journal->size(), 2u);
    EXPECT_TRUE(journal->contains("data/maps/a.bin"));
    EXPECT_TRUE(journal->contains("system/l2.exe"));
    auto cache = load_verified_cache(folder());
    ASSERT_TRUE(cache) << cache.error();
    EXPECT_EQ(*cache, result.manifest.files);

    // With time frozen: one event for each attempt's first chunk, one when the last file is
    // done, and the last one at the end, still "downloading".
    const auto states = sink.states();
    ASSERT_EQ(states.size(), 5u);
    for (const PatchState& state : states) EXPECT_EQ(state.phase, PatchPhase::downloading);
    const PatchState& last = states.back();
    EXPECT_EQ(last.done_files, 3u);
    EXPECT_EQ(last.needed_files, 3u);
    EXPECT_EQ(last.done_bytes, last.total_bytes);
    EXPECT_EQ(last.total_bytes, exe.content.size() + data.content.size() + option.content.size());
    EXPECT_EQ(states[3], last);
}

// The kernel starts only an executable file: the launch file is installed with execute for its
// owner and for whoever the umask lets read it, whether it waited in a group or came alone, and
// also when it replaces an older one. No other file gets execute.
TEST_F(UpdateRunTest, TheLaunchFileAloneIsInstalledExecutable) {
    struct Case {
        mode_t umask;
        std::size_t launch_size;  // above kGroupFileMaxBytes it is installed alone
        mode_t launch_mode;
    };
    const Case cases[] = {
        {022, 100, 0755},
        {077, kGroupFileMaxBytes + 1, 0700},
        {027, 100, 0750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launch_size);
        const ClientFile exe = launch_file(pattern_bytes(c.launch_size, 9));
        const ClientFile library{"system/Core.dll", "not the launch file"};
        const ClientFile data{"data/maps/a.bin", pattern_bytes(1'000, 1)};
        publish({exe, library, data});
        fs::remove_all(folder());
        write_file(at(exe.path), "an older launch file");
        fs::permissions(at(exe.path), fs::perms(0644));

        const mode_t saved = ::umask(c.umask);
        auto updated = run(check());
        ::umask(saved);
        ASSERT_TRUE(updated) << updated.error();
        EXPECT_EQ(read_file(at(exe.path)), exe.content);
        EXPECT_EQ(mode_of(at(exe.path)), c.launch_mode);
        EXPECT_EQ(mode_of(at(library.path)), 0666 & ~c.umask);
        EXPECT_EQ(mode_of(at(data.path)), 0666 & ~c.umask);
    }
}

// Each way a download can fail: alone it ends the run with its text; with a second source the
// file comes from there and the selected index moves on to it.
TEST_F(UpdateRunTest, FailedDownloadFallsBackToTheNextSource) {
    const ClientFile exe = launch_file(pattern_bytes(40'000, 2));
    publish({exe}, 1);
    const CheckResult result = check();
    const std::string url0 = server.url(object_path(0, exe));
    const std::string wrong_size = "Невірний розмір: system/l2.exe";
    const std::string bad_digest = "Файл не пройшов перевірку SHA-256: system/l2.exe";

    auto chunked = [&](std::string body) {
        ScriptedReply reply;
        reply.chunks = pieces_of(body, 16'384);
        reply.framing = Framing::Chunked;
        return reply;
    };
    auto declared = [&](std::uint64_t length) {
        ScriptedReply reply = ScriptedReply::text(200, exe.content);
        reply.declared_length = length;
        return reply;
    };
    std::string corrupted = exe.content;
    corrupted[20'000] ^= 1;

    struct Case {
        const char* name;
        std::optional<ScriptedReply> reply;           // from the first source
        std::optional<std::pair<FileOp, int>> fault;  // on the temporary file instead
        std::string expected;
    };
    const Case cases[] = {
        {"404", ScriptedReply::text(404, "gone"), {}, http_status_error(404, url0)},
        {"500", ScriptedReply::text(500, ""), {}, http_status_error(500, url0)},
        {"short chunked body", chunked(exe.content.substr(0, exe.content.size() - 10)), {}, bad_digest},
        {"wrong bytes", ScriptedReply::text(200, corrupted), {}, bad_digest},
        {"too long chunked body", chunked(exe.content + "0123456789"), {}, wrong_size},
        {"Content-Length too large", declared(exe.content.size() + 1), {}, wrong_size},
        {"Content-Length too small", declared(exe.content.size() - 1), {}, wrong_size},
        {"temporary file not writable", {}, std::pair{FileOp::Write, EIO}, os_error(EIO)},
        {"temporary file not flushed", {}, std::pair{FileOp::Sync, ENOSPC}, os_error(ENOSPC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        selected = 0;
        if (c.reply) serve(0, exe, *c.reply);

        // One source: the run ends with the download's own text.
        if (c.fault) faults.fail(c.fault->first, kAnyTempFile, c.fault->second);
        auto alone = run(with_sources(result, 1));
        ASSERT_FALSE(alone);
        EXPECT_EQ(alone.error(), c.expected);
        EXPECT_EQ(selected.load(), 0u);
        EXPECT_FALSE(fs::exists(at(exe.path)));
        EXPECT_TRUE(leftovers().empty());

        // Two sources: the second one delivers. A file fault hits every attempt, so both fail.
        const std::size_t before = object_requests().size();
        auto fallback = run(result);
        const auto requests = object_requests();
        ASSERT_EQ(requests.size() - before, 2u);
        EXPECT_EQ(requests[before], object_path(0, exe));
        EXPECT_EQ(requests[before + 1], object_path(1, exe));
        if (c.fault) {
            ASSERT_FALSE(fallback);
            EXPECT_EQ(fallback.error(), c.expected);
            EXPECT_EQ(selected.load(), 1u);  // the last failure ends the run without moving on
            faults = InjectedFaults();
        } else {
            ASSERT_TRUE(fallback) << fallback.error();
            EXPECT_EQ(read_file(at(exe.path)), exe.content);
            EXPECT_EQ(selected.load(), 1u);
        }
        EXPECT_TRUE(leftovers().empty());
        serve(0, exe, ScriptedReply::text(200, exe.content));
    }
}

TEST_F(UpdateRunTest, ThirdSourceServesAndStaysSelected) {
    const ClientFile exe = launch_file();
    const ClientFile data{"data/b.bin", "second file"};
    publish({exe, data}, 2);
    serve(0, exe, ScriptedReply::text(404, ""));
    serve(1, exe, ScriptedReply::text(503, ""));
    const CheckResult result = check();
    ASSERT_EQ(result.manifest.sources.size(), 3u);

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(selected.load(), 2u);
    EXPECT_EQ(object_requests(), (std::vector<std::string>{object_path(0, exe), object_path(1, exe),
                                                           object_path(2, exe), object_path(2, data)}));
    EXPECT_EQ(sink.states().back().source, 2u);
}

TEST_F(UpdateRunTest, EveryFailingSourceEndsTheRunWithTheLastText) {
    const ClientFile exe = launch_file();
    publish({exe}, 2);
    for (std::size_t source = 0; source < 3; ++source) serve(source, exe, ScriptedReply::text(500 + source, ""));
    const CheckResult result = check();
    selected = 1;

    auto updated = run(result);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), http_status_error(500, server.url(object_path(0, exe))));
    EXPECT_EQ(object_requests(),
              (std::vector<std::string>{object_path(1, exe), object_path(2, exe), object_path(0, exe)}));
    EXPECT_EQ(selected.load(), 0u);  // moved on twice; the last failure ends the run where it is
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(UpdateRunTest, SourceChosenByTheUserWinsOverTheFallback) {
    const ClientFile exe = launch_file();
    publish({exe}, 2);
    serve(0, exe, [this](const RecordedRequest&) {
        selected = 2;  // the user picks the third source while the first one fails
        return ScriptedReply::text(404, "");
    });
    const CheckResult result = check();

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(selected.load(), 2u);
    EXPECT_EQ(object_requests(), (std::vector<std::string>{object_path(0, exe), object_path(2, exe)}));
}

// A switch while the body streams drops the file at the next chunk and starts it again from the
// new source. It costs no attempt: with two sources, a failure at the new source still leaves
// one more try at the old one.
TEST_F(UpdateRunTest, SwitchWhileStreamingStartsTheFileAgain) {
    const ClientFile exe = launch_file(pattern_bytes(12'000, 3));
    publish({exe}, 1);
    ScriptedReply slow_pieces;
    slow_pieces.chunks = pieces_of(exe.content, 4'000);
    slow_pieces.chunk_gap = 30ms;
    serve(0, exe, slow_pieces);
    serve(1, exe, ScriptedReply::text(404, ""));
    const CheckResult result = check();

    bool switched = false;
    sink.hook = [&](const PatchState& state) {
        clock.advance(1s);  // every chunk reports
        if (!switched && state.source == 0 && state.done_bytes > 0) {
            switched = true;
            EXPECT_EQ(state.done_bytes, 4'000u);
            selected = 1;
        }
    };
    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(read_file(at(exe.path)), exe.content);
    // Nothing more arrived from the abandoned attempt: the next report is the new attempt's first.
    const auto states = sink.states();
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[1].done_bytes, 4'000u);
    EXPECT_EQ(object_requests(),
              (std::vector<std::string>{object_path(0, exe), object_path(1, exe), object_path(0, exe)}));
    EXPECT_EQ(selected.load(), 0u);
    EXPECT_TRUE(leftovers().empty());
}

// A switch after the last chunk, before the move: the complete, verified file is discarded.
TEST_F(UpdateRunTest, SwitchAfterTheLastChunkDiscardsTheCompleteFile) {
    const ClientFile exe = launch_file("small enough for one piece");
    const ClientFile data{"data/c.bin", "next"};
    publish({exe, data}, 1);
    const CheckResult result = check();

    bool switched = false;
    sink.hook = [&](const PatchState& state) {
        if (!switched && state.source == 0) {
            switched = true;
            EXPECT_EQ(state.done_bytes, exe.content.size());  // the whole body is in
            selected = 1;
        }
    };
    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(object_requests(),
              (std::vector<std::string>{object_path(0, exe), object_path(1, exe), object_path(1, data)}));
    EXPECT_EQ(read_file(at(exe.path)), exe.content);
    EXPECT_EQ(selected.load(), 1u);
    EXPECT_TRUE(leftovers().empty());
}

// A file installed on its own before the stop stays, journaled; a small file fetched but still
// waiting for its group is dropped with its temporary file: the stop ends the run at once.
TEST_F(UpdateRunTest, StopDuringADownloadEndsAtOnceAndLeavesNothingBehind) {
    const ClientFile exe = launch_file(pattern_bytes(300'000, 3));  // too large to wait for a group
    const ClientFile small{"data/small.bin", "fetched, waiting for its group"};
    const ClientFile big{"data/big.bin", pattern_bytes(64'000, 4)};
    publish({exe, small, big}, 1);
    ScriptedReply stalls;
    stalls.chunks = pieces_of(big.content, 8'000);
    stalls.stall_after_chunks = 1;  // then nothing for 30 s
    serve(0, big, stalls);
    const CheckResult result = check();

    std::stop_source stop;
    std::promise<void> streaming;
    bool signalled = false;
    sink.hook = [&](const PatchState& state) {
        // Only the big file's bytes go past both earlier files: it is streaming.
        if (!signalled && state.done_bytes > exe.content.size() + small.content.size()) {
            signalled = true;
            streaming.set_value();
        }
    };
    std::chrono::steady_clock::time_point stopped_at;
    std::thread user([&] {
        streaming.get_future().wait();
        stopped_at = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    auto updated = run(result, stop.get_token());
    const auto answered_at = std::chrono::steady_clock::now();
    user.join();

    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "ZELVORA_CANCELLED");
    // From the stop on, whatever the run took before it: not the 30 s stall, not the 30 s read
    // time-out.
    EXPECT_LT(answered_at - stopped_at, 10s);
    EXPECT_EQ(read_file(at(exe.path)), exe.content);
    auto journal = read_journal(folder());
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->contains("system/l2.exe"));
    EXPECT_FALSE(journal->contains("data/small.bin"));
    EXPECT_FALSE(fs::exists(at(small.path)));
    EXPECT_FALSE(fs::exists(at(big.path)));
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(object_requests().size(), 3u);  // no other source was tried
}

TEST_F(UpdateRunTest, StopBeforeTheRunStartsChangesNothing) {
    publish({launch_file()}, 1);
    const CheckResult result = check();
    std::stop_source stop;
    stop.request_stop();
    auto updated = run(result, stop.get_token());
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "ZELVORA_CANCELLED");
    EXPECT_TRUE(object_requests().empty());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(UpdateRunTest, CatalogueChangedSinceTheCheck) {
    const ClientFile exe = launch_file();
    publish({exe}, 1);
    const CheckResult result = check();
    publish_newer_version_from(1);

    auto updated = run(result);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "Вийшла нова версія клієнта. Перевірте файли ще раз.");
    EXPECT_TRUE(object_requests().empty());
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(sink.states().empty());
}

TEST_F(UpdateRunTest, SecondWindowRefusesTheLockedFolder) {
    publish({launch_file()}, 1);
    const CheckResult result = check();
    fs::create_directories(folder());
    auto held = acquire_update_lock(folder());
    ASSERT_TRUE(held);
    auto updated = run(result);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "Клієнт уже оновлюється в іншому вікні.");
    EXPECT_EQ(catalogue_requests(), 1u);  // only the check's
}

// The player creates a settings file while it downloads: theirs stays, nothing is journaled,
// and the item counts as done.
TEST_F(UpdateRunTest, SettingsFileThatAppearsDuringItsDownloadIsKept) {
    const ClientFile exe = launch_file();
    const ClientFile option{"system/Option.ini", "[published]\n"};
    publish({exe, option}, 1);
    serve(0, option, [&](const RecordedRequest&) {
        write_file(at(option.path), "[mine]\n");
        return ScriptedReply::text(200, option.content);
    });
    const CheckResult result = check();

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(read_file(at(option.path)), "[mine]\n");
    auto journal = read_journal(folder());
    ASSERT_TRUE(journal);
    EXPECT_FALSE(journal->contains("system/option.ini"));
    EXPECT_EQ(sink.states().back().done_files, 2u);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(UpdateRunTest, LanguageVariants) {
    const ClientFile exe = launch_file();
    const ClientFile ru{"system/dat/ru/interface.dat", "ru interface"};
    const ClientFile en{"system/dat/en/interface.dat", "en interface"};
    const ClientFile live{"system/interface.dat", "published live"};
    publish({exe, live, ru, en}, 1);
    write_file(at("system/L2Client.ini"), "[client]\nlanguage=en\n");
    write_file(at(live.path), "an old build");
    const CheckResult result = check();
    ASSERT_EQ(result.needed_items.size(), 4u);
    ASSERT_EQ(result.needed_items[1].kind, NeededKind::Variant);

    // The player switched the client to Russian after the check: nothing is installed blindly.
    write_file(at("system/L2Client.ini"), "[client]\nlanguage=ru\n");
    auto refused = run(result);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Мову гри змінено. Перевірте файли ще раз.");
    EXPECT_EQ(object_requests().size(), 1u);  // the launch file only
    EXPECT_EQ(read_file(at(live.path)), "an old build");

    // The live file already equals one of its variants: done without a download.
    write_file(at(live.path), ru.content);
    const std::size_t before = object_requests().size();
    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(read_file(at(live.path)), ru.content);
    EXPECT_EQ(object_requests().size() - before, 3u);  // the launch file and the two variant files

    // Back to the check's language: the English variant is installed under the live name.
    write_file(at("system/L2Client.ini"), "[client]\nlanguage=en\n");
    write_file(at(live.path), "an old build");
    auto installed = run(result);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(at(live.path)), en.content);
}

TEST_F(UpdateRunTest, FileInUseEndsTheRunWithoutTryingOtherSources) {
    const ClientFile exe = launch_file();
    publish({exe}, 1);
    write_file(at(exe.path), "the old, running build");
    const CheckResult result = check();

    faults.fail(FileOp::Move, "l2.exe", EACCES);
    auto in_use = run(result);
    ASSERT_FALSE(in_use);
    EXPECT_EQ(in_use.error(), "ZELVORA_CLOSE_GAME");
    EXPECT_EQ(object_requests().size(), 1u);
    EXPECT_EQ(read_file(at(exe.path)), "the old, running build");
    EXPECT_TRUE(leftovers().empty());

    // Any other refusal of the move is the download's failure: the next source is tried.
    faults = InjectedFaults();
    faults.fail(FileOp::Move, "l2.exe", EIO);
    auto failed = run(result);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), os_error(EIO));
    EXPECT_EQ(object_requests().size(), 3u);
    EXPECT_TRUE(leftovers().empty());
}

// Speed, remaining time and the slow hint on a clock the test moves: the window starts with the
// run, restarts when the source changes, and "slow" needs a second source to switch to.
TEST_F(UpdateRunTest, SpeedRemainingTimeAndSlowHint) {
    const ClientFile exe = launch_file(pattern_bytes(8'192, 5));
    const ClientFile big{"data/big.bin", pattern_bytes(5 * 1'048'576, 6)};  // never delivered whole
    publish({exe, big}, 1);
    ScriptedReply two_pieces;
    two_pieces.chunks = pieces_of(exe.content, 4'096);
    two_pieces.chunk_gap = 30ms;
    serve(0, exe, two_pieces);
    serve(0, big, ScriptedReply::text(404, ""));
    ScriptedReply cut_short;
    cut_short.chunks = {big.content.substr(0, 4'096)};
    cut_short.framing = Framing::Chunked;
    serve(1, big, cut_short);
    const CheckResult result = check();

    for (std::size_t sources : {2u, 1u}) {
        SCOPED_TRACE(sources);
        sink.recorded.clear();
        selected = 0;
        fs::remove_all(folder());
        bool moved_clock = false;
        sink.hook = [&](const PatchState&) {
            if (!moved_clock) clock.advance(10s);  // the first chunk of the run took 10 s to follow
            moved_clock = true;
        };
        auto updated = run(with_sources(result, sources));
        ASSERT_FALSE(updated);

        const auto states = sink.states();
        ASSERT_GE(states.size(), 2u);
        // The first chunk: 4 KiB over the least elapsed time.
        EXPECT_EQ(states[0].done_bytes, 4'096u);
        EXPECT_EQ(states[0].bytes_per_second, 81'920u);  // 4096 / 0.05
        EXPECT_FALSE(states[0].slow);
        // The second, 10 s into the window: 8 KiB / 10 s with the 5 MiB file still to come.
        EXPECT_EQ(states[1].done_bytes, 8'192u);
        EXPECT_EQ(states[1].bytes_per_second, 819u);
        EXPECT_EQ(states[1].remaining_seconds, 6'400u);  // ceil(5 MiB / 819.2)
        EXPECT_EQ(states[1].slow, sources == 2);
        if (sources == 2) {
            // The fallback to the mirror restarts the window: only the mirror's bytes count.
            ASSERT_EQ(states.size(), 3u);
            EXPECT_EQ(states[2].source, 1u);
            EXPECT_EQ(states[2].done_bytes, 8'192u + 4'096u);
            EXPECT_EQ(states[2].bytes_per_second, 81'920u);
            EXPECT_FALSE(states[2].slow);
        }
    }
}

// Small files are flushed and installed in groups: a group holds at most 64 files, and it is
// installed before a larger file is fetched.
TEST_F(UpdateRunTest, SmallFilesAreInstalledInGroups) {
    std::vector<ClientFile> files{launch_file()};
    for (int i = 1; i < 100; ++i)
        files.push_back({"data/s/" + std::to_string(i) + ".bin", "small " + std::to_string(i)});
    const ClientFile large{"data/large.bin", pattern_bytes(300'000, 7)};
    files.push_back(large);
    publish(files, 1);
    auto installed_before = [&](std::size_t end) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < end; ++i) count += fs::exists(at(files[i].path));
        return count;
    };
    std::atomic<std::size_t> installed_when_70th_asked{0}, installed_when_large_asked{0};
    serve(0, files[69], [&](const RecordedRequest&) {
        installed_when_70th_asked = installed_before(69);
        return ScriptedReply::text(200, files[69].content);
    });
    serve(0, large, [&](const RecordedRequest&) {
        installed_when_large_asked = installed_before(100);
        return ScriptedReply::text(200, large.content);
    });
    const CheckResult result = check();

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(installed_when_70th_asked.load(), 64u);
    EXPECT_EQ(installed_when_large_asked.load(), 100u);
    for (const ClientFile& file : files) EXPECT_EQ(read_file(at(file.path)), file.content) << file.path;
    auto journal = read_journal(folder());
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->size(), files.size());
    EXPECT_EQ(sink.states().back().done_files, files.size());
    EXPECT_TRUE(leftovers().empty());
}

// A client in the making: its settings file names Ukrainian, and the live ".dat" file has a
// Russian and a Ukrainian variant. A large file lies between the settings and the live file, so
// a test can act after the settings are installed and before the live file is checked.
class FreshInstall : public UpdateRunTest {
protected:
    const ClientFile exe = launch_file();
    const ClientFile client_ini{"system/L2Client.ini", "[client]\r\nlanguage=uk\r\n"};
    const ClientFile large{"system/large.bin", pattern_bytes(300'000, 3)};
    const ClientFile live{"system/sysstring-e.dat", "published live"};
    const ClientFile ru{"system/dat/ru/sysstring-e.dat", "ru strings"};
    const ClientFile uk{"system/dat/uk/sysstring-e.dat", "uk strings, a little longer"};

    void SetUp() override { publish({exe, client_ini, large, live, ru, uk}, 1); }
};

// The settings file the run installs itself is no change of language: the live file comes from
// the variant of the language it names, in one run. The settings are in place before the live
// file is fetched, although they wait for their group: the Russian variant is never asked for.
TEST_F(FreshInstall, TakesTheLanguageOfTheSettingsFileItInstalls) {
    const CheckResult result = check();
    ASSERT_EQ(result.client_language, 0u);  // no settings yet: Russian
    ASSERT_EQ(result.needed_items.size(), 6u);

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(read_file(at(client_ini.path)), client_ini.content);
    EXPECT_EQ(read_file(at(live.path)), uk.content);
    EXPECT_EQ(object_requests(),
              (std::vector<std::string>{object_path(0, exe), object_path(0, client_ini), object_path(0, large),
                                        object_path(0, uk), object_path(0, ru), object_path(0, uk)}));
    const PatchState last = sink.states().back();
    EXPECT_EQ(last.done_files, 6u);
    EXPECT_EQ(last.done_bytes, last.total_bytes);
    EXPECT_EQ(last.total_bytes, exe.content.size() + client_ini.content.size() + large.content.size() +
                                    uk.content.size() + ru.content.size() + uk.content.size());
    auto journal = read_journal(folder());
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->at("system/sysstring-e.dat").sha256, sha256_hex(uk.content));

    const CheckResult after = check();
    EXPECT_TRUE(after.needed_items.empty());
    EXPECT_EQ(after.client_language, 2u);
    EXPECT_EQ(state_from_check(after).phase, PatchPhase::ready);
}

// A catalogue has no fixed order, and a settings file of the run's must name the language of
// every live file however the catalogue lists them. Listed A to Z with letter case folded (as a
// folder listing on a case-folding file system gives it), "system/ActionName-e.dat" and the
// variant folders come before "system/L2Client.ini"; a site whose only settings file is the old
// root one may list that last. In one run every live file ends as its Ukrainian variant, the
// Russian ones are asked for only as files of their own, the rest of the work keeps the
// catalogue's order, and the next check finds nothing to do.
TEST_F(FreshInstall, EveryLiveFileGetsTheLanguageOfTheSettingsInAnyCatalogueOrder) {
    const ClientFile action{"system/ActionName-e.dat", "published action names"};
    const ClientFile action_ru{"system/dat/ru/actionname-e.dat", "ru action names"};
    const ClientFile action_uk{"system/dat/uk/actionname-e.dat", "uk action names, somewhat longer"};
    const ClientFile root_ini{"ZelvoraL2Client.ini", "[client]\nlanguage=uk\n"};
    const std::map<std::string, ClientFile> uk_variant_of = {{live.path, uk}, {action.path, action_uk}};

    std::vector<ClientFile> folded = {exe, client_ini, large, live, ru, uk, action, action_ru, action_uk};
    std::sort(folded.begin(), folded.end(),
              [](const ClientFile& a, const ClientFile& b) { return ascii_lower(a.path) < ascii_lower(b.path); });
    ASSERT_EQ(folded.front().path, action.path);

    struct Case {
        const char* what;
        std::vector<ClientFile> files;
        ClientFile settings;
    };
    const Case cases[] = {
        {"A to Z with case folded", folded, client_ini},
        {"the root settings file alone, listed last",
         {exe, action, action_ru, action_uk, large, live, ru, uk, root_ini},
         root_ini},
        {"the usual order", {exe, client_ini, large, live, ru, uk, action, action_ru, action_uk}, client_ini},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        publish(c.files, 1);
        const CheckResult result = check();
        ASSERT_EQ(result.client_language, 0u);  // no settings yet: Russian
        ASSERT_EQ(result.needed_items.size(), c.files.size());
        const std::size_t requests_before = object_requests().size();
        const std::size_t events_before = sink.states().size();

        auto updated = run(result);
        ASSERT_TRUE(updated) << updated.error();

        EXPECT_EQ(read_file(at(c.settings.path)), c.settings.content);
        for (const auto& [live_path, variant] : uk_variant_of) {
            EXPECT_EQ(read_file(at(live_path)), variant.content) << live_path;
        }
        // The catalogue's order, but with the settings file before the first live file, which
        // is fetched as its Ukrainian variant like every live file after it.
        const std::vector<std::string> all_requests = object_requests();
        const std::vector<std::string> requests(all_requests.begin() + static_cast<std::ptrdiff_t>(requests_before),
                                                all_requests.end());
        std::vector<std::string> expected;
        bool settings_asked = false;
        std::uint64_t fetched_bytes = 0;
        for (const ClientFile& file : c.files) {
            auto variant = uk_variant_of.find(file.path);
            const bool is_live = variant != uk_variant_of.end();
            const ClientFile& fetched = is_live ? variant->second : file;
            fetched_bytes += fetched.content.size();
            if (is_live && !settings_asked) {
                expected.push_back(object_path(0, c.settings));
                settings_asked = true;
            }
            if (file.path == c.settings.path) {
                if (settings_asked) continue;
                settings_asked = true;
            }
            expected.push_back(object_path(0, fetched));
        }
        EXPECT_EQ(requests, expected);

        const std::vector<PatchState> states = sink.states();
        ASSERT_GT(states.size(), events_before);
        const PatchState& last = states.back();
        EXPECT_EQ(last.done_files, c.files.size());
        EXPECT_EQ(last.done_bytes, last.total_bytes);
        EXPECT_EQ(last.total_bytes, fetched_bytes);
        auto journal = read_journal(folder());
        ASSERT_TRUE(journal) << journal.error();
        for (const auto& [live_path, variant] : uk_variant_of) {
            ASSERT_TRUE(journal->contains(ascii_lower(live_path))) << live_path;
            EXPECT_EQ(journal->at(ascii_lower(live_path)).sha256, sha256_hex(variant.content)) << live_path;
        }
        EXPECT_FALSE(journal->contains(ascii_lower(c.settings.path)));

        const CheckResult after = check();
        EXPECT_TRUE(after.needed_items.empty());
        EXPECT_EQ(after.client_language, 2u);
        EXPECT_EQ(state_from_check(after).phase, PatchPhase::ready);
    }
}

// A language that changes in any other way during the run still stops it before the live file.
TEST_F(FreshInstall, LanguageChangedBySomeoneElseDuringTheRunStopsIt) {
    struct Case {
        const char* what;
        bool while_settings_download;  // else once they are installed, while the large file downloads
        const char* path;
        const char* content;
    };
    const Case cases[] = {
        {"the player puts a settings file in place", true, "system/L2Client.ini", "[client]\nlanguage=en\n"},
        {"the player's settings under an older name", true, "ZelvoraL2Client.ini", "[client]\nlanguage=en\n"},
        {"the player edits the installed settings", false, "system/L2Client.ini", "[client]\nlanguage=en\n"},
        {"the player switches back to Russian", false, "system/L2Client.ini", "[client]\nlanguage=ru\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        const ClientFile& trigger = c.while_settings_download ? client_ini : large;
        serve(0, trigger, [&](const RecordedRequest&) {
            write_file(at(c.path), c.content);
            return ScriptedReply::text(200, trigger.content);
        });
        const CheckResult result = check();

        auto updated = run(result);
        ASSERT_FALSE(updated);
        EXPECT_EQ(updated.error(), "Мову гри змінено. Перевірте файли ще раз.");
        EXPECT_FALSE(exists_no_follow(at(live.path)));
        EXPECT_EQ(read_file(at(c.path)), c.content);
        serve(0, trigger, ScriptedReply::text(200, trigger.content));
    }
}

TEST(UpdateFinishWrittenFile, FileInUseBecomesTheSentinel) {
    auto in_use = finish_written_file(fail(IoError::from_errno(EBUSY)));
    ASSERT_FALSE(in_use);
    EXPECT_EQ(in_use.error().kind, ErrorKind::GameRunning);
    EXPECT_EQ(page_text(in_use.error()), "ZELVORA_CLOSE_GAME");
    auto other = finish_written_file(fail(IoError::from_errno(EXDEV)));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind, ErrorKind::Fatal);
    EXPECT_EQ(page_text(other.error()), os_error(EXDEV));
}

}  // namespace
}  // namespace zelvora
