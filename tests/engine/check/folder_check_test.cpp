/*
 * Tests full_check and quick_check_entry on a real scratch game folder, once for each PathOpening
 * way. The fixture writes files there and builds catalogue entries from content, with sizes and
 * SHA-256 digests. It can also write the journal and verified-cache files. The tests then inspect
 * the CheckResult: needed items and their kinds, cleanup items, files_to_check, the launch flag,
 * settings migration and the cache written after a clean check. Other tests cover cancellation
 * while hashing, progress cadence under a fake clock, paths through links or non-folders, and the
 * lock file never remaining afterwards.
 */
#include "engine/check/folder_check.hpp"

#include "engine/game_folder/game_path.hpp"
#include "engine/hashing/sha256.hpp"
#include "engine/journal/verified_cache.hpp"
#include "engine/progress/patch_state.hpp"
#include "platform/files/file_test_support.hpp"
#include "support/recording_progress_sink.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::RecordingProgressSink;
using testing::ScratchFolder;
using testing::write_file;

// Size and digest come from the given content, so an entry can describe content other than what is
// on disk, as with a file that changed.
Entry entry_for(std::string path, std::string_view content) {
    return Entry{std::move(path), content.size(), sha256_hex(content)};
}

// Keeps the order of the needed items, so comparisons also check the order the check reports in.
std::vector<std::string> paths_of(const std::vector<NeededItem>& items) {
    std::vector<std::string> paths;
    for (const auto& item : items) paths.push_back(item.target.path);
    return paths;
}

// Every case runs with both ways of opening the catalogue files: the one-call way and the walk
// that kernels without openat2 take.
class FolderCheck : public ::testing::TestWithParam<PathOpening> {
protected:
    // The opening is set on the shared environment before each test body runs, so every call below
    // uses it.
    FolderCheck() { environment.opening = GetParam(); }

    // A subfolder of the scratch folder, so a test can leave it missing or replace it with a file
    // or a link.
    fs::path folder() const { return scratch / "game"; }

    // Writes a file into the game folder and answers its catalogue entry.
    Entry put(std::string path, std::string_view content) {
        write_file(folder() / path, content);
        // The entry matches what was just written, so checking it finds nothing to do unless the
        // test changes the file.
        return entry_for(std::move(path), content);
    }

    // The launch path is fixed, so the files passed in must include "system/l2.exe" for
    // launch_present to be true.
    static Manifest catalogue(std::vector<Entry> files, std::vector<std::string> latest = {}) {
        Manifest m;
        m.schema = 1;
        m.version = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
        m.launch = "system/l2.exe";
        m.files = std::move(files);
        m.sources = {{"ZELVORA", "https://zelvora.com/updater/"}};
        m.latest_patch_files = std::move(latest);
        return m;
    }

    // A default stop token can never be stopped, so the check runs to its end.
    Result<CheckResult> full(const Manifest& m, std::stop_token stop = {}) {
        return full_check(folder(), m, stop, sink, environment);
    }

    // A successful call may still carry no CheckResult. This happens when the launch file is
    // absent, as QuickCheckWithoutLaunchFileGivesNoResult shows.
    Result<std::optional<CheckResult>> quick(const Manifest& m) {
        return quick_check_entry(folder(), m, {}, sink, environment);
    }

    // Writes the journal of files the updater installed. JournalItemsThatLeftTheCatalogue shows
    // that the check reads these rows, empty lines between them included.
    void write_journal(const std::vector<Entry>& entries) {
        std::string text;
        for (const Entry& e : entries) text += "\n" + serialize_entry(e) + "\n";
        write_file(folder() / ".zelvora-managed-v1.jsonl", text);
    }

    // Uses serialize_entry_list, the same format the check writes, as
    // RewritesTheCacheOnlyAfterACleanCheck compares.
    void write_cache(const std::vector<Entry>& entries) {
        std::string text;
        serialize_entry_list(entries, text);
        write_file(folder() / ".zelvora-verified-v1.bak", text);
    }

    bool cache_exists() const { return fs::exists(folder() / ".zelvora-verified-v1.bak"); }

    ScratchFolder scratch;
    RecordingProgressSink sink;
    CheckEnvironment environment;
};

TEST_P(FolderCheck, MissingFolderNeedsEverythingAndTouchesNothing) {
    const Manifest m = catalogue(
        {entry_for("system/l2.exe", "exe"), entry_for("system/Option.ini", "opt"), entry_for("data/a.bin", "a")});
    auto result = full(m);
    ASSERT_TRUE(result) << result.error();
    EXPECT_FALSE(result->launch_present);
    ASSERT_EQ(result->needed_items.size(), 3u);
    // With the folder missing, the launch file is a Plain item and system/Option.ini a
    // SettingsFile item.
    EXPECT_EQ(result->needed_items[0].kind, NeededKind::Plain);
    EXPECT_EQ(result->needed_items[1].kind, NeededKind::SettingsFile);
    EXPECT_TRUE(result->cleanup_items.empty());
    // Counts every catalogue entry, although none could be read.
    EXPECT_EQ(result->files_to_check, 3u);
    EXPECT_FALSE(fs::exists(folder()));  // no lock, no cache, nothing created
}

TEST_P(FolderCheck, GameFolderThatIsAFileOrALinkIsRefused) {
    const Manifest m = catalogue({entry_for("system/l2.exe", "exe")});
    // The game folder's path now holds a regular file.
    write_file(folder(), "not a folder");
    auto as_file = full(m);
    ASSERT_FALSE(as_file);
    EXPECT_EQ(as_file.error(), "Недопустима папка гри.");

    fs::remove(folder());
    fs::create_directory(scratch / "real");
    // Refused even though the link leads to a real folder. The lock is never created through it
    // either.
    fs::create_directory_symlink(scratch / "real", folder());
    auto as_link = full(m);
    ASSERT_FALSE(as_link);
    EXPECT_EQ(as_link.error(), "Недопустима папка гри.");
    EXPECT_FALSE(fs::exists(scratch / "real/.zelvora-update.lock"));
}

TEST_P(FolderCheck, ClassifiesPlainSettingsAndVariantItems) {
    const Entry launch = put("system/l2.exe", "exe");
    const Entry same = put("data/same.bin", "same");
    put("data/changed.bin", "old!");
    const Entry changed = entry_for("data/changed.bin", "new!");  // same size, other content
    const Entry missing = entry_for("data/missing.bin", "m");
    put("system/Option.ini", "player's own settings");
    const Entry option = entry_for("system/Option.ini", "catalogue default");  // present: left alone
    const Entry acp = entry_for("system/acp.ini", "acp");                      // absent: installed
    // Live file equal to the Ukrainian variant while the client's language is Russian: correct.
    const Entry ru_a = entry_for("system/dat/ru/a.dat", "ru-a");
    const Entry uk_a = put("system/dat/uk/a.dat", "uk-a");
    put("system/a.dat", "uk-a");
    const Entry live_a = entry_for("system/a.dat", "whatever the catalogue says");
    // Live file matching no variant: a Variant item carrying the preferred (Russian) variant.
    const Entry ru_b = put("system/dat/ru/b.dat", "ru-b");
    const Entry en_b = put("system/dat/en/b.dat", "en-b");
    put("system/b.dat", "stale");
    const Entry live_b = entry_for("system/b.dat", "catalogue's b");

    const Manifest m = catalogue({launch, same, changed, missing, option, acp, ru_a, uk_a, live_a, ru_b, en_b, live_b});
    // Only now does the Russian variant get written. Its entry came from entry_for with the same
    // content, so it is not needed.
    put("system/dat/ru/a.dat", "ru-a");
    auto result = full(m);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->launch_present);
    EXPECT_EQ(result->client_language, 0u);
    // Needed, in catalogue order: changed.bin (same size, other digest), missing.bin, the absent
    // acp.ini, and b.dat, which matches no variant. same.bin, the present Option.ini and a.dat,
    // equal to a variant, need nothing.
    EXPECT_EQ(paths_of(result->needed_items),
              (std::vector<std::string>{"data/changed.bin", "data/missing.bin", "system/acp.ini", "system/b.dat"}));
    const NeededItem& settings = result->needed_items[2];
    EXPECT_EQ(settings.kind, NeededKind::SettingsFile);
    const NeededItem& variant = result->needed_items[3];
    EXPECT_EQ(variant.kind, NeededKind::Variant);
    // The target keeps the live path but takes the size and digest of the preferred variant.
    EXPECT_EQ(variant.target, (Entry{"system/b.dat", ru_b.size, ru_b.sha256}));
    // Candidates follow catalogue order: Russian, then English.
    EXPECT_EQ(variant.candidates, (std::vector<Entry>{ru_b, en_b}));
    EXPECT_FALSE(cache_exists());  // work was found
}

TEST_P(FolderCheck, JournalItemsThatLeftTheCatalogue) {
    const Entry launch = put("system/l2.exe", "exe");
    const Entry kept = put("old/unchanged.bin", "installed by us");
    const Entry edited = entry_for("old/edited.bin", "installed by us");
    put("old/edited.bin", "edited by the player");
    const Entry legacy = put("README_ZELVORA.txt", "legacy row");
    const Entry listed = put("data/listed.bin", "still listed");
    write_journal({kept, edited, legacy, listed, entry_for("old/gone.bin", "x")});

    // Of the journal rows, edited.bin changed since install and is left, listed.bin is still
    // catalogued, and gone.bin is absent. Only unchanged.bin and the legacy row are cleaned up.
    auto result = full(catalogue({launch, listed}));
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->cleanup_items.size(), 2u);
    // The legacy row comes first and carries no journal entry, although the journal names it.
    EXPECT_EQ(result->cleanup_items[0], (CleanupItem{"README_ZELVORA.txt", std::nullopt}));
    EXPECT_EQ(result->cleanup_items[1], (CleanupItem{"old/unchanged.bin", kept}));
}

TEST_P(FolderCheck, RewritesTheCacheOnlyAfterACleanCheck) {
    const Entry launch = put("system/l2.exe", "exe");
    const Entry data = put("data/a.bin", "a");
    auto clean = full(catalogue({launch, data}));
    ASSERT_TRUE(clean) << clean.error();
    std::string expected;
    serialize_entry_list(std::vector<Entry>{launch, data}, expected);
    // After a clean check, the cache holds exactly the catalogue's entries in catalogue order.
    EXPECT_EQ(read_file(folder() / ".zelvora-verified-v1.bak"), expected);

    // A pending settings migration alone keeps the old cache.
    fs::remove(folder() / ".zelvora-verified-v1.bak");
    // The presence of this file at the folder root sets settings_migration, and no cache is
    // written.
    put("ZelvoraL2Client.ini", "old launcher's copy");
    auto migrating = full(catalogue({launch, data, entry_for("system/L2Client.ini", "ini")}));
    ASSERT_TRUE(migrating) << migrating.error();
    EXPECT_TRUE(migrating->settings_migration);
    EXPECT_FALSE(cache_exists());
}

TEST_P(FolderCheck, StopDuringHashingEndsWithoutResultAndReleasesTheLock) {
    const Entry launch = put("system/l2.exe", "exe");
    // A large sparse file: reading it costs no disk, hashing it takes tens of seconds.
    const std::uint64_t big = 64ULL << 30;
    write_file(folder() / "data/big.bin", "");
    fs::resize_file(folder() / "data/big.bin", big);
    const Entry big_entry{"data/big.bin", big, std::string(64, '0')};

    std::stop_source stop;
    std::atomic<std::chrono::steady_clock::time_point> stop_requested_at{};
    // Waits for the first progress report, which shows checking has begun, then 20 ms more so
    // hashing of the big file is under way. test_over lets the thread end if the check returns
    // before any report, since the jthread requests a stop when destroyed.
    std::jthread stopper([&](std::stop_token test_over) {
        while (sink.count() == 0) {
            if (test_over.stop_requested()) return;
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(20ms);
        // Recorded before the request, so the latency measured below includes the whole reaction.
        stop_requested_at = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    auto result = full(catalogue({launch, big_entry}), stop.get_token());
    const auto returned_at = std::chrono::steady_clock::now();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "ZELVORA_CANCELLED");
    // One read after the stop, not the rest of the file.
    EXPECT_LT(returned_at - stop_requested_at.load(), 2s);
    // Even a cancelled check leaves no lock file behind.
    EXPECT_FALSE(fs::exists(folder() / ".zelvora-update.lock"));
}

TEST_P(FolderCheck, ProgressCadence) {
    std::vector<Entry> files{put("system/l2.exe", "exe")};
    for (int i = 0; i < 200; ++i) files.push_back(put("data/" + std::to_string(i), std::to_string(i)));
    const Manifest m = catalogue(files);

    // A clock that never moves: only the report before the first file.
    environment.now = [] { return std::chrono::steady_clock::time_point{}; };
    ASSERT_TRUE(full(m));
    // With the clock still, the only report is the initial one, carrying zero checked files and
    // the full count.
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.last().phase, PatchPhase::checking);
    EXPECT_EQ(sink.last().checked_files, 0u);
    EXPECT_EQ(sink.last().files_to_check, files.size());

    // Ten milliseconds per reading of the clock: a file loop of about two seconds.
    sink.clear();
    std::chrono::steady_clock::time_point fake{};
    // Each reading advances the fake clock by 10 ms, so 201 files span about two simulated
    // seconds.
    environment.now = [&] { return fake += 10ms; };
    ASSERT_TRUE(full(m));
    const auto states = sink.states();
    ASSERT_GE(states.size(), 2u);
    // At most 13 reports after the initial one, over roughly two simulated seconds.
    EXPECT_LE(states.size() - 1, 13u);
    for (std::size_t i = 1; i < states.size(); ++i) {
        // Counts rise strictly between reports and never reach the total.
        EXPECT_GT(states[i].checked_files, states[i - 1].checked_files);
        EXPECT_LT(states[i].checked_files, files.size());  // nothing is sent at the end
    }
}

TEST_P(FolderCheck, QuickCheckWithoutLaunchFileGivesNoResult) {
    put("data/a.bin", "a");
    auto result = quick(catalogue({entry_for("system/l2.exe", "exe"), entry_for("data/a.bin", "a")}));
    ASSERT_TRUE(result) << result.error();
    // Without the launch file, the quick check gives no result and takes no lock.
    EXPECT_FALSE(result->has_value());
    EXPECT_FALSE(fs::exists(folder() / ".zelvora-update.lock"));
}

TEST_P(FolderCheck, QuickCheckVerifiesWhatTheCacheCannotVouchFor) {
    const Entry launch = put("system/l2.exe", "exe");
    const Entry patched = put("data/patched.bin", "patched");
    const Entry trusted = put("data/trusted.bin", "trusted");
    const Entry renamed_case = put("Data/Case.bin", "case");
    const Entry changed = put("data/changed.bin", "new content");
    const Entry ru = put("system/dat/ru/x.dat", "ru-x");
    const Entry en = put("system/dat/en/x.dat", "en-x");
    const Entry live = put("system/x.dat", "ru-x");
    const Entry live_y = put("system/y.dat", "y");
    const std::vector<Entry> files{launch, patched, trusted, renamed_case, changed, ru, en, live, live_y};

    std::vector<Entry> cached = files;
    cached[3].path = "DATA/CASE.BIN";                            // other letter case: still trusted
    cached[4] = entry_for("data/changed.bin", "old");            // the catalogue changed this file
    cached[5] = entry_for("system/dat/ru/x.dat", "old-x");       // and this variant: its live file is forced too
    cached.push_back(entry_for("system/dat/uk/y.dat", "gone"));  // a departed variant forces system/y.dat
    write_cache(cached);
    // Damage a trusted file: the quick check does not look at it.
    write_file(folder() / "data/trusted.bin", "damaged");

    // data/patched.bin is listed as latest patch, so it is verified even though the cache vouches
    // for it.
    auto result = quick(catalogue(files, {"data/patched.bin"}));
    ASSERT_TRUE(result) << result.error();
    ASSERT_TRUE(result->has_value());
    const CheckResult& check = **result;
    // latest patch, launch, changed, ru variant, its live file, the departed variant's live file
    EXPECT_EQ(check.files_to_check, 6u);
    EXPECT_TRUE(check.needed_items.empty());
    // The first progress report already carries the reduced count of six.
    EXPECT_EQ(sink.states().front().files_to_check, 6u);

    auto thorough = full(catalogue(files));
    ASSERT_TRUE(thorough) << thorough.error();
    // Only the full check reads trusted.bin, finding the damage the quick check skipped.
    EXPECT_EQ(paths_of(thorough->needed_items), (std::vector<std::string>{"data/trusted.bin"}));
}

TEST_P(FolderCheck, QuickCheckWithoutUsableCacheVerifiesEverything) {
    const Entry launch = put("system/l2.exe", "exe");
    const Entry a = put("a.bin", "a");
    const Entry b = put("b.bin", "b");
    const Manifest m = catalogue({launch, a, b});
    const std::string cache_path = ".zelvora-verified-v1.bak";
    // An empty file, an empty list, text that is not JSON and an entry missing its fields all
    // leave the cache unusable. Each makes the quick check verify all three files.
    const std::string unusable[] = {"", "[]", "not json", "[{\"path\":\"a.bin\"}]"};
    for (const std::string& content : unusable) {
        SCOPED_TRACE(content);
        write_file(folder() / cache_path, content);
        auto result = quick(m);
        ASSERT_TRUE(result) << result.error();
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ((*result)->files_to_check, 3u);
    }
    fs::remove(folder() / cache_path);
    auto no_cache = quick(m);
    ASSERT_TRUE(no_cache && no_cache->has_value());
    EXPECT_EQ((*no_cache)->files_to_check, 3u);
    // That clean check wrote a cache that now vouches for everything but the launch file.
    auto trusted = quick(m);
    ASSERT_TRUE(trusted && trusted->has_value());
    EXPECT_EQ((*trusted)->files_to_check, 1u);
}

TEST_P(FolderCheck, ACatalogueFileBehindALinkOrFolderEndsTheCheck) {
    const Entry launch = put("system/l2.exe", "exe");
    const fs::path outside = scratch / "outside";
    write_file(outside / "a.bin", "a");
    struct Case {
        const char* name;
        std::function<void()> arrange;  // in an empty "data" folder
        std::string relative;
        std::string error;  // empty: the check ends well, the file needed
    };
    // A link is refused even when it stays inside the game folder. A FIFO gives its own message,
    // while a missing folder is no error and only makes the file needed.
    const Case cases[] = {
        {"file link", [&] { fs::create_symlink(outside / "a.bin", folder() / "data/a.bin"); }, "data/a.bin",
         path_blocked_text("data/a.bin")},
        {"folder link on the way", [&] { fs::create_directory_symlink(outside, folder() / "data/sub"); },
         "data/sub/a.bin", path_blocked_text("data/sub/a.bin")},
        {"folder link that stays inside",
         [&] {
             write_file(folder() / "data/real/a.bin", "a");
             fs::create_directory_symlink("real", folder() / "data/sub");
         },
         "data/sub/a.bin", path_blocked_text("data/sub/a.bin")},
        {"folder in place of the file", [&] { fs::create_directory(folder() / "data/a.bin"); }, "data/a.bin",
         path_blocked_text("data/a.bin")},
        {"file in place of a folder", [&] { write_file(folder() / "data/sub", "a"); }, "data/sub/a.bin",
         path_blocked_text("data/sub/a.bin")},
        {"fifo", [&] { ASSERT_EQ(::mkfifo((folder() / "data/a.bin").c_str(), 0644), 0); }, "data/a.bin",
         "Not a regular file"},
        {"missing folder", [] {}, "data/sub/a.bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder() / "data");
        fs::create_directories(folder() / "data");
        c.arrange();
        // A file of the same folder before it, so that the folder is already open.
        const Entry before = put("data/before.bin", "before");
        auto result = full(catalogue({launch, before, entry_for(c.relative, "a")}));
        if (c.error.empty()) {
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(paths_of(result->needed_items), std::vector<std::string>{c.relative});
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.error);
        }
        // No lock remains after any case, whether it failed or not.
        EXPECT_FALSE(fs::exists(folder() / ".zelvora-update.lock"));
    }
}

// A folder swapped for a link while the check runs: the files still to come in the folder that
// was already checked are read from it, never through the link; a folder below the link is refused.
TEST_P(FolderCheck, AFolderSwappedForALinkDuringTheCheckIsNeverFollowed) {
    const Entry launch = put("system/l2.exe", "exe");
    const Entry first = put("data/first.bin", "first");
    const Entry second = put("data/second.bin", "second");
    const fs::path outside = scratch / "outside";
    write_file(outside / "second.bin", "elsewhere");
    write_file(outside / "sub/third.bin", "third");

    for (bool with_subfolder : {false, true}) {
        SCOPED_TRACE(with_subfolder ? "with a folder below the link" : "same folder only");
        std::vector<Entry> files{launch, first, second};
        if (with_subfolder) files.push_back(entry_for("data/sub/third.bin", "third"));
        // The clock is read after each verified file: swap right after "data/first.bin".
        int readings = 0;
        // The rename and link happen during the third reading of the clock, after data/first.bin
        // has been verified.
        environment.now = [&] {
            if (++readings == 3) {
                fs::rename(folder() / "data", folder() / "data.moved");
                fs::create_directory_symlink(outside, folder() / "data");
            }
            return std::chrono::steady_clock::time_point{};
        };
        auto result = full(catalogue(files));
        // Confirms the swap happened, without which neither branch below would test anything.
        ASSERT_EQ(readings >= 3, true);
        if (with_subfolder) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), path_blocked_text("data/sub/third.bin"));
        } else {
            ASSERT_TRUE(result) << result.error();
            // second.bin is read from the already open, renamed folder, where it matches, not from
            // the link target's "elsewhere".
            EXPECT_TRUE(result->needed_items.empty());  // "second" from the checked folder
        }
        // Removes the link and restores the folder for the next round.
        fs::remove(folder() / "data");
        fs::rename(folder() / "data.moved", folder() / "data");
    }
}

// The names make each test's report show which opening way it ran with.
INSTANTIATE_TEST_SUITE_P(BothOpenings, FolderCheck, ::testing::Values(PathOpening::OneCall, PathOpening::Walk),
                         [](const ::testing::TestParamInfo<PathOpening>& info) {
                             return std::string(info.param == PathOpening::OneCall ? "OneCall" : "Walk");
                         });

}  // namespace
}  // namespace zelvora
