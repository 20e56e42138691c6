// What an update run that never reaches its end leaves for the next one: the verified-hash cache
// must not vouch for the files it changed, and its temporary files go with the next run.

#include "engine/game_folder/game_folder.hpp"
#include "engine/journal/verified_cache.hpp"
#include "engine/progress/patch_state.hpp"
#include "engine/update_run/cache_withdrawal.hpp"
#include "engine/update_run/leftover_temp_files.hpp"
#include "engine/update_run/update_run_fixture.hpp"
#include "support/leftover_temp_file.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <future>
#include <set>
#include <thread>

namespace zelvora {
namespace {

using namespace zelvora::testing;

inline constexpr std::string_view kOlderVersion = "10000000-0000-4000-8000-000000000001";
inline constexpr std::string_view kNewerClient = "20000000-0000-4000-8000-000000000002";

std::set<std::string> needed_paths(const CheckResult& result) {
    std::set<std::string> paths;
    for (const NeededItem& item : result.needed_items) paths.insert(item.target.path);
    return paths;
}

std::vector<std::string> cached_paths(const fs::path& folder) {
    std::vector<std::string> paths;
    auto records = load_verified_cache(folder);
    EXPECT_TRUE(records) << records.error();
    if (records) {
        for (const Entry& record : *records) paths.push_back(record.path);
    }
    return paths;
}

class UpdateLeftovers : public UpdateRunTest {
protected:
    static std::string exe_path() { return launch_file().path; }

    // Installs `files` completely, so the cache vouches for all of them.
    void install(const std::vector<ClientFile>& files, std::string_view version) {
        publish(files, 1, version);
        const CheckResult result = check();
        auto updated = run(result);
        ASSERT_TRUE(updated) << updated.error();
        sink.recorded.clear();
    }
};

// The road: the older client installed, an update to the newer one stopped part way,
// the site back at the older one. The files the stopped run replaced are no longer vouched for,
// so the quick check finds them as the full check does.
TEST_F(UpdateLeftovers, StoppedUpdateLeavesTheQuickCheckHonest) {
    const ClientFile same{"data/same.bin", "in both versions"};
    std::vector<ClientFile> older{launch_file(), same}, newer{launch_file(), same};
    for (unsigned i = 0; i < 6; ++i) {
        // Too large to wait for a group: each is in place before the next one is fetched.
        older.push_back({"data/" + std::to_string(i) + ".bin", pattern_bytes(300'000, i)});
        newer.push_back({older.back().path, pattern_bytes(300'000, 50 + i)});
    }
    install(older, kOlderVersion);
    publish(newer, 1, kNewerClient);
    const CheckResult to_newer = check();
    ASSERT_EQ(to_newer.needed_items.size(), 6u);

    std::stop_source stop;
    sink.hook = [&](const PatchState& state) {
        if (state.done_bytes > 3 * 300'000) stop.request_stop();  // the fourth file streams
    };
    auto stopped = run(to_newer, stop.get_token());
    ASSERT_FALSE(stopped);
    ASSERT_EQ(stopped.error(), "ZELVORA_CANCELLED");
    EXPECT_EQ(read_file(at(newer[4].path)), newer[4].content);
    EXPECT_EQ(read_file(at(newer[5].path)), older[5].content);

    publish(older, 1, kOlderVersion);
    const std::optional<CheckResult> quick_result = quick();
    ASSERT_TRUE(quick_result);
    const CheckResult full_result = check();
    EXPECT_EQ(needed_paths(full_result), (std::set<std::string>{older[2].path, older[3].path, older[4].path}));
    EXPECT_EQ(needed_paths(*quick_result), needed_paths(full_result));
    EXPECT_EQ(state_from_check(*quick_result).phase, PatchPhase::available);
    // The cache still vouches for what the run could not have changed, and spares its hashing:
    // the quick check verifies the launch file and the six files the run was to replace.
    EXPECT_EQ(cached_paths(folder()), (std::vector<std::string>{exe_path(), same.path}));
    EXPECT_EQ(quick_result->files_to_check, 1u + 6u);
}

TEST_F(UpdateLeftovers, PathsTheRunMayChange) {
    CheckResult result;
    result.needed_items = {NeededItem{Entry{"Data/Ä.bin", 1, "x"}, NeededKind::Plain, {}},
                           NeededItem{Entry{"system/Option.ini", 1, "x"}, NeededKind::SettingsFile, {}}};
    result.cleanup_items = {CleanupItem{"L2.bak", std::nullopt},
                            CleanupItem{"data/Gone.bin", Entry{"data/Gone.bin", 1, "y"}}};
    EXPECT_EQ(paths_the_run_may_change(result),
              (LowerPathSet{"data/ä.bin", "system/option.ini", "l2.bak", "data/gone.bin"}));
    result.settings_migration = true;
    const LowerPathSet with_migration = paths_the_run_may_change(result);
    EXPECT_TRUE(with_migration.contains("zelvoral2client.ini"));
    EXPECT_TRUE(with_migration.contains("zelvoral2accounts.ini"));
}

// How the cache is left before the run changes its first file, for each state it may be in.
TEST_F(UpdateLeftovers, CacheStopsVouchingBeforeTheFirstChange) {
    const std::vector<ClientFile> files{launch_file(), {"data/A.bin", "a"}, {"data/b.bin", "b"}};
    const Entry stale{"data/Gone.bin", 4, std::string(64, 'c')};
    CheckResult result;
    result.folder = folder();
    result.needed_items = {NeededItem{Entry{"DATA/a.bin", 1, std::string(64, 'd')}, NeededKind::Plain, {}}};
    result.cleanup_items = {CleanupItem{"data/gone.bin", stale}};
    fs::create_directories(folder());
    const fs::path cache_file = at(".zelvora-verified-v1.bak");

    // Records of other files stay, in their order; the rest goes, whatever its letter case.
    std::vector<Entry> records{files[0].entry(), files[1].entry(), stale, files[2].entry()};
    ASSERT_TRUE(write_verified_cache(folder(), records));
    ASSERT_TRUE(withdraw_cache_records(result));
    EXPECT_EQ(cached_paths(folder()), (std::vector<std::string>{"system/l2.exe", "data/b.bin"}));

    // Nothing to withdraw: the file is not even rewritten.
    const ino_t before = inode_of(cache_file);
    ASSERT_TRUE(withdraw_cache_records(result));
    EXPECT_EQ(inode_of(cache_file), before);

    // Nothing would be left: no cache at all.
    ASSERT_TRUE(write_verified_cache(folder(), std::vector<Entry>{files[1].entry()}));
    ASSERT_TRUE(withdraw_cache_records(result));
    EXPECT_FALSE(exists_no_follow(cache_file));
    ASSERT_TRUE(withdraw_cache_records(result));  // and none is fine

    // A cache that cannot be read now might be read later: it goes.
    write_file(cache_file, "[{\"path\":\"data/a.bin\"");
    ASSERT_TRUE(withdraw_cache_records(result));
    EXPECT_FALSE(exists_no_follow(cache_file));

    // The rewrite fails: the cache goes instead; when that fails too, the run must not go on.
    ASSERT_TRUE(write_verified_cache(folder(), records));
    faults.fail(FileOp::Sync, kAnyTempFile, EIO);
    ASSERT_TRUE(withdraw_cache_records(result, &faults));
    EXPECT_FALSE(exists_no_follow(cache_file));
    ASSERT_TRUE(write_verified_cache(folder(), records));
    faults.fail(FileOp::Remove, ".zelvora-verified-v1.bak", EBUSY);
    auto refused = withdraw_cache_records(result, &faults);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::GameRunning);
    EXPECT_EQ(page_text(refused.error()), "ZELVORA_CLOSE_GAME");
    EXPECT_TRUE(exists_no_follow(cache_file));

    // A run with nothing to change leaves the cache alone.
    faults = InjectedFaults();
    CheckResult nothing_to_do;
    nothing_to_do.folder = folder();
    ASSERT_TRUE(withdraw_cache_records(nothing_to_do, &faults));
    EXPECT_EQ(cached_paths(folder()).size(), records.size());
}

// Leftover temporary files of killed runs go before anything is fetched, from every folder the
// run writes into; files of the same shape that we did not make, other names, other kinds and
// links stay, and what a link points to is never touched.
TEST_F(UpdateLeftovers, LeftoverTemporaryFilesGoBeforeTheDownloads) {
    const ClientFile exe = launch_file();
    const ClientFile data{"data/maps/a.bin", "map"};
    const ClientFile client_ini{"system/L2Client.ini", "[client]\n"};
    publish({exe, data, client_ini}, 1);
    const fs::path outside = scratch / "outside";
    write_leftover_temp_file(outside / ".tmpAbCd12", "not in the game folder");

    const std::vector<std::string> leftovers_of_kills{".tmpAbCd12", "system/.tmpZZZZZZ", "data/maps/.tmp000000"};
    for (const std::string& name : leftovers_of_kills) write_leftover_temp_file(at(name), "half a file");
    const std::vector<std::string> kept{".tmpAbCd1", ".tmpAbCd123", ".tmpAb-d12", ".TMPAbCd12", "tmpAbCd12x"};
    for (const std::string& name : kept) write_leftover_temp_file(at(name), "someone else's");
    // Ours, but where this run writes nothing.
    write_leftover_temp_file(at("data/.tmpAAAAAA"), "someone else's");
    // Another program's files of our shape, beside the journal and beside the catalogue's files.
    const std::vector<std::string> not_ours{".tmpSaves1", "data/maps/.tmpMyMod1", "system/.tmpQwErTy"};
    for (const std::string& name : not_ours) write_file(at(name), "another program's");
    fs::create_directories(at("data/maps/.tmpFolder"));
    fs::create_symlink(outside / ".tmpAbCd12", at("data/maps/.tmpLinked"));
    ASSERT_EQ(::mkfifo(at("system/.tmpFifo00").c_str(), 0600), 0);

    std::atomic<bool> cleared_before_fetching{false};
    serve(0, exe, [&](const RecordedRequest&) {
        bool cleared = true;
        for (const std::string& name : leftovers_of_kills) cleared = cleared && !exists_no_follow(at(name));
        cleared_before_fetching = cleared;
        return ScriptedReply::text(200, exe.content);
    });
    const CheckResult result = check();

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_TRUE(cleared_before_fetching.load());
    for (const std::string& name : kept) EXPECT_EQ(read_file(at(name)), "someone else's") << name;
    EXPECT_EQ(read_file(at("data/.tmpAAAAAA")), "someone else's");
    for (const std::string& name : not_ours) EXPECT_EQ(read_file(at(name)), "another program's") << name;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(at("data/maps/.tmpFolder"))));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at("data/maps/.tmpLinked"))));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(at("system/.tmpFifo00"))));
    EXPECT_EQ(read_file(outside / ".tmpAbCd12"), "not in the game folder");
}

// A folder reached through a link is not the game's: nothing in it is touched.
TEST_F(UpdateLeftovers, SweepNeverGoesThroughALink) {
    const fs::path outside = scratch / "outside";
    write_leftover_temp_file(outside / ".tmpAAAAAA", "not the game's");
    fs::create_directories(at("data"));
    fs::create_directory_symlink(outside, at("data/linked"));
    write_leftover_temp_file(at("data/.tmpBBBBBB"), "left by a killed run");
    CheckResult result;
    result.folder = folder();
    result.needed_items = {NeededItem{Entry{"data/linked/a.bin", 1, std::string(64, 'a')}, NeededKind::Plain, {}},
                           NeededItem{Entry{"data/b.bin", 1, std::string(64, 'b')}, NeededKind::Plain, {}}};

    remove_leftover_temp_files(result);
    EXPECT_EQ(read_file(outside / ".tmpAAAAAA"), "not the game's");
    EXPECT_FALSE(exists_no_follow(at("data/.tmpBBBBBB")));
}

// A killed run may have been writing a file that is in place by now, so the next run has nothing
// to fetch in its folder: what it left goes all the same, from every folder of the catalogue.
// A folder that cannot be reached is passed over, and the run goes on.
TEST_F(UpdateLeftovers, LeftoversGoFromFoldersWithNothingToFetch) {
    const ClientFile exe = launch_file();
    const ClientFile large{"data/l/0.bin", "fetched whole by an earlier run"};
    const ClientFile unreachable{"data/u/0.bin", "in place"};
    const ClientFile small{"data/s/0.bin", "older"};
    install({exe, large, unreachable, small}, kOlderVersion);
    publish({exe, large, unreachable, {small.path, "newer"}}, 1, kNewerClient);
    const std::vector<std::string> left_by_kills{"data/l/.tmpPb158H", "system/.tmpAbCd12", "data/s/.tmpZZZZZZ"};
    for (const std::string& name : left_by_kills) write_leftover_temp_file(at(name), "half a file");
    write_leftover_temp_file(at("data/u/.tmpAAAAAA"), "half a file");
    faults.fail(FileOp::Metadata, "u", EIO);
    const CheckResult result = check();
    ASSERT_EQ(needed_paths(result), std::set<std::string>{small.path});

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    for (const std::string& name : left_by_kills) EXPECT_FALSE(exists_no_follow(at(name))) << name;
    EXPECT_EQ(read_file(at("data/u/.tmpAAAAAA")), "half a file");
}

// Every folder of the catalogue is reached from the game folder one folder at a time: a link in
// place of a folder, or of one above it, leads nowhere, and a folder that is missing or is a
// file is passed over quietly, without keeping the folders after it from being swept.
TEST_F(UpdateLeftovers, SweepReachesCatalogueFoldersOnlyThroughFolders) {
    const fs::path outside = scratch / "outside";
    for (const char* name : {".tmpAAAAAA", "x/.tmpBBBBBB"}) write_leftover_temp_file(outside / name, "not the game's");
    fs::create_directories(at("data"));
    fs::create_directory_symlink(outside, at("data/linked"));
    fs::create_directory_symlink(outside, at("via"));
    write_file(at("data/file"), "a file where the catalogue has a folder");
    // Deeper than the folders whose descriptors the walk keeps, with a link down there too, and a
    // folder that branches off near the top after it.
    const std::string deep = "1/2/3/4/5/6/7/8/9/10/11";
    fs::create_directories(at(deep));
    fs::create_directory_symlink(outside, at(deep + "/linked"));
    const std::vector<std::string> swept{"data/present/.tmpCCCCCC",
                                         "data/present/deeper/.tmpDDDDDD",
                                         "zz/.tmpEEEEEE",
                                         ".tmpFFFFFF",
                                         deep + "/.tmpGGGGGG",
                                         deep + "/12/.tmpHHHHHH",
                                         deep + "/13/14/.tmpIIIIII",
                                         "1/2/side/.tmpJJJJJJ"};
    for (const std::string& name : swept) write_leftover_temp_file(at(name), "left by a killed run");
    CheckResult result;
    result.folder = folder();
    std::vector<std::string> catalogue{"data/file/a.bin",    "data/linked/a.bin",  "data/missing/a.bin",
                                       "data/present/a.bin", "data/present/b.bin", "data/present/deeper/a.bin",
                                       "via/x/a.bin",        "zz/a.bin",           "1/2/side/a.bin"};
    for (const char* below : {"/a.bin", "/12/a.bin", "/linked/x/a.bin", "/13/14/a.bin"}) {
        catalogue.push_back(deep + below);
    }
    for (const std::string& path : catalogue) result.manifest.files.push_back(Entry{path, 1, std::string(64, 'a')});

    remove_leftover_temp_files(result);
    for (const std::string& name : swept) EXPECT_FALSE(exists_no_follow(at(name))) << name;
    for (const char* name : {".tmpAAAAAA", "x/.tmpBBBBBB"}) EXPECT_EQ(read_file(outside / name), "not the game's");
    EXPECT_EQ(read_file(at("data/file")), "a file where the catalogue has a folder");
    EXPECT_FALSE(exists_no_follow(at("data/missing")));
}

// A run that ends before it may change anything (here: the catalogue moved on) sweeps nothing
// and leaves the cache as it was.
TEST_F(UpdateLeftovers, RunThatChangesNothingLeavesEverything) {
    const ClientFile exe = launch_file();
    const ClientFile data{"data/a.bin", "published"};
    install({exe, data}, kClientVersion);
    write_file(at(data.path), "changed by the player");
    const CheckResult result = check();
    ASSERT_EQ(result.needed_items.size(), 1u);
    write_leftover_temp_file(at("data/.tmpAAAAAA"), "half a file");
    publish_newer_version_from(1);

    auto updated = run(result);
    ASSERT_FALSE(updated);
    EXPECT_EQ(read_file(at("data/.tmpAAAAAA")), "half a file");
    EXPECT_EQ(cached_paths(folder()), (std::vector<std::string>{exe.path, data.path}));
}

}  // namespace
}  // namespace zelvora
