// The update run's settings migration, cleaning phase and end.

#include "engine/catalogue/manifest_validation.hpp"
#include "engine/journal/journal.hpp"
#include "engine/journal/verified_cache.hpp"
#include "engine/update_run/update_run_fixture.hpp"

#include <cerrno>

namespace zelvora {
namespace {

using namespace zelvora::testing;

class UpdateCleaning : public UpdateRunTest {
protected:
    void write_journal(const std::vector<ClientFile>& files) {
        fs::create_directories(folder());
        for (const ClientFile& file : files) ASSERT_TRUE(append_journal_entry(folder(), file.entry()));
    }
};

// Old launchers kept the settings under product-prefixed names: the root copy becomes the
// current file (it wins over the "system/" copy), and goes in the cleaning phase.
TEST_F(UpdateCleaning, MigratesSettingsAndRemovesTheRootCopy) {
    const ClientFile exe = launch_file();
    const ClientFile client_ini{"system/L2Client.ini", "[published]\n"};
    publish({exe, client_ini}, 1);
    write_file(at("ZelvoraL2Client.ini"), "[root]\n");
    write_file(at("system/ZelvoraL2Client.ini"), "[system]\n");
    const CheckResult result = check();
    ASSERT_TRUE(result.settings_migration);
    const std::size_t catalogue_fetches_before = catalogue_requests();

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(read_file(at("system/L2Client.ini")), "[root]\n");
    EXPECT_FALSE(fs::exists(at("ZelvoraL2Client.ini")));
    EXPECT_EQ(read_file(at("system/ZelvoraL2Client.ini")), "[system]\n");
    // The migrated settings file needed no download.
    EXPECT_EQ(object_requests(), (std::vector<std::string>{object_path(0, exe)}));
    EXPECT_EQ(catalogue_requests() - catalogue_fetches_before, 2u);
    EXPECT_TRUE(leftovers().empty());

    const auto cleaning = events_in(PatchPhase::cleaning);
    ASSERT_EQ(cleaning.size(), 2u);  // the phase's one event, then the last event of the run
    EXPECT_EQ(cleaning[0].done_files, 2u);
    EXPECT_EQ(cleaning[0].bytes_per_second, 0u);
    EXPECT_EQ(cleaning[0].remaining_seconds, std::nullopt);
    EXPECT_FALSE(cleaning[0].slow);
    EXPECT_EQ(cleaning[1].done_files, 3u);
    EXPECT_EQ(cleaning[1].needed_files, 3u);
    EXPECT_EQ(cleaning[1].done_bytes, cleaning[1].total_bytes);
    EXPECT_EQ(sink.states().back(), cleaning[1]);
}

TEST_F(UpdateCleaning, ExistingSettingsAreNeverTouched) {
    const ClientFile exe = launch_file();
    publish({exe, ClientFile{"system/L2Client.ini", "[published]\n"}}, 1);
    write_file(at("system/L2Client.ini"), "[mine]\n");
    write_file(at("ZelvoraL2Client.ini"), "[root]\n");
    const CheckResult result = check();
    ASSERT_TRUE(result.settings_migration);

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(read_file(at("system/L2Client.ini")), "[mine]\n");
    EXPECT_FALSE(fs::exists(at("ZelvoraL2Client.ini")));
}

// Without "system/L2Client.ini" in the catalogue there is no migration, no flag and, with nothing
// else to remove, no cleaning phase: one catalogue fetch, and the last event says "downloading".
TEST_F(UpdateCleaning, NoMigrationWhenTheCatalogueDoesNotListTheClientSettings) {
    const ClientFile exe = launch_file();
    publish({exe}, 1);
    write_file(at("ZelvoraL2Client.ini"), "[root]\n");
    const CheckResult result = check();
    ASSERT_FALSE(result.settings_migration);
    ASSERT_TRUE(result.cleanup_items.empty());
    const std::size_t catalogue_fetches_before = catalogue_requests();

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_FALSE(fs::exists(at("system/L2Client.ini")));
    EXPECT_EQ(read_file(at("ZelvoraL2Client.ini")), "[root]\n");
    EXPECT_EQ(catalogue_requests() - catalogue_fetches_before, 1u);
    EXPECT_TRUE(events_in(PatchPhase::cleaning).empty());
    EXPECT_EQ(sink.states().back().phase, PatchPhase::downloading);
    EXPECT_EQ(sink.states().back().done_files, sink.states().back().needed_files);
}

// Files the launcher installed that left the catalogue go only while they are still what it
// installed; the compacted journal forgets both kinds.
TEST_F(UpdateCleaning, JournalItemsGoOnlyWhileUnchanged) {
    const ClientFile exe = launch_file();
    const ClientFile kept{"data/kept.bin", "still listed"};
    const ClientFile gone{"data/gone.bin", "left the catalogue"};
    const ClientFile edited{"data/edited.bin", "installed once"};
    publish({exe, kept}, 1);
    for (const ClientFile& file : {exe, kept, gone, edited}) write_file(at(file.path), file.content);
    write_file(at("README_ZELVORA.txt"), "legacy");
    write_journal({exe, kept, gone, edited});
    const CheckResult result = check();
    ASSERT_EQ(result.cleanup_items.size(), 3u);  // the legacy file, then both journal items
    write_file(at(edited.path), "changed by the player");

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_FALSE(fs::exists(at(gone.path)));
    EXPECT_FALSE(fs::exists(at("README_ZELVORA.txt")));
    EXPECT_EQ(read_file(at(edited.path)), "changed by the player");
    EXPECT_EQ(read_file(at(kept.path)), kept.content);

    auto journal = read_journal(folder());
    ASSERT_TRUE(journal) << journal.error();
    EXPECT_EQ(journal->size(), 2u);
    EXPECT_TRUE(journal->contains("system/l2.exe"));
    EXPECT_TRUE(journal->contains("data/kept.bin"));
    auto cache = load_verified_cache(folder());
    ASSERT_TRUE(cache);
    EXPECT_EQ(*cache, result.manifest.files);

    EXPECT_TRUE(object_requests().empty());
    const PatchState last = sink.states().back();
    EXPECT_EQ(last.phase, PatchPhase::cleaning);
    EXPECT_EQ(last.done_files, 3u);
    EXPECT_EQ(last.needed_files, 3u);
}

TEST_F(UpdateCleaning, ItemBehindALinkIsPassedOverAndCounted) {
    const ClientFile exe = launch_file();
    publish({exe}, 1);
    write_file(at(exe.path), exe.content);
    write_file(at("SysTextures/ThornmereUI.utx"), "legacy texture");
    write_file(at("README_ZELVORA.txt"), "legacy");
    const CheckResult result = check();
    ASSERT_EQ(result.cleanup_items.size(), 2u);
    fs::rename(at("SysTextures"), scratch / "elsewhere");
    fs::create_directory_symlink(scratch / "elsewhere", at("SysTextures"));

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_TRUE(fs::exists(scratch / "elsewhere/ThornmereUI.utx"));
    EXPECT_FALSE(fs::exists(at("README_ZELVORA.txt")));
    EXPECT_EQ(sink.states().back().done_files, 2u);
}

TEST_F(UpdateCleaning, FileInUseStopsTheCleaning) {
    const ClientFile exe = launch_file();
    const ClientFile gone{"data/gone.bin", "left the catalogue"};
    publish({exe}, 1);
    write_file(at(exe.path), exe.content);
    write_file(at(gone.path), gone.content);
    write_file(at("README_ZELVORA.txt"), "legacy");
    write_journal({exe, gone});
    const CheckResult result = check();
    faults.fail(FileOp::Remove, "README_ZELVORA.txt", EBUSY);

    auto updated = run(result);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "ZELVORA_CLOSE_GAME");
    EXPECT_TRUE(fs::exists(at(gone.path)));  // later items are not reached
    auto journal = read_journal(folder());
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->contains("data/gone.bin"));  // not compacted
    EXPECT_TRUE(leftovers().empty());
}

// The catalogue is fetched twice by a run with a cleaning phase; a new version published between
// the two fetches stops the run before anything is removed.
TEST_F(UpdateCleaning, NewVersionBeforeTheCleaningRemovesNothing) {
    const ClientFile exe = launch_file();
    publish({exe}, 1);
    write_file(at("README_ZELVORA.txt"), "legacy");
    const CheckResult result = check();
    publish_newer_version_from(2);  // the run's first fetch still sees the checked version

    auto updated = run(result);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "Вийшла нова версія клієнта. Перевірте файли ще раз.");
    EXPECT_EQ(read_file(at(exe.path)), exe.content);  // installed before the second fetch
    EXPECT_TRUE(fs::exists(at("README_ZELVORA.txt")));
    EXPECT_TRUE(events_in(PatchPhase::cleaning).empty());
    EXPECT_FALSE(fs::exists(at(".zelvora-verified-v1.bak")));
    EXPECT_TRUE(leftovers().empty());
}

// The fetch before the cleaning ends the run by the kind of its failure: a stop while it waits
// for the answer is Stopped, a newer version or a refused catalogue is Fatal with its text.
TEST_F(UpdateCleaning, TheSecondCatalogueFetchEndsTheRunByTheKindOfItsFailure) {
    const ClientFile exe = launch_file();
    publish({exe}, 1);
    const std::string published = catalogue_json();
    ScriptedReply held = ScriptedReply::text(200, published);
    held.head_delay = 60s;  // released when the server stops; the stop abandons the request first

    struct Case {
        const char* name;
        ScriptedReply second;
        bool stop_while_waiting;
        ErrorKind kind;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"newer version", ScriptedReply::text(200, newer_catalogue_json()), false, ErrorKind::Fatal,
         std::string(kNewVersionText)},
        {"not published", ScriptedReply::text(404, ""), false, ErrorKind::Fatal,
         std::string(catalogue_message::kNotPublished)},
        {"stopped", held, true, ErrorKind::Stopped, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        write_file(at("README_ZELVORA.txt"), "legacy");
        const CheckResult result = check();
        std::stop_source stop;
        const std::size_t catalogue_fetches_before = catalogue_requests();
        answer_catalogue_from(2, [&](const RecordedRequest&) {
            if (c.stop_while_waiting) stop.request_stop();
            return c.second;
        });

        auto updated = run_update(result, selected, stop.get_token(), sink, environment());
        ASSERT_FALSE(updated);
        EXPECT_EQ(updated.error().kind, c.kind);
        EXPECT_EQ(updated.error().text, c.text);
        EXPECT_EQ(catalogue_requests() - catalogue_fetches_before, 2u);
        EXPECT_TRUE(fs::exists(at("README_ZELVORA.txt")));
        EXPECT_TRUE(leftovers().empty());
        server.route(kCataloguePath, ScriptedReply::text(200, published));
    }
}

TEST_F(UpdateCleaning, CacheThatCannotBeWrittenCostsNothing) {
    const ClientFile exe = launch_file();
    publish({exe}, 1);
    const CheckResult result = check();
    faults.fail(FileOp::CreateTemp, ".zelvora-verified-v1.bak", EIO);

    auto updated = run(result);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_FALSE(fs::exists(at(".zelvora-verified-v1.bak")));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(UpdateCleaning, StopInTheCleaningPhaseLeavesTheJournalUncompacted) {
    const ClientFile exe = launch_file();
    const ClientFile gone{"data/gone.bin", "left the catalogue"};
    publish({exe}, 1);
    write_file(at(gone.path), gone.content);
    write_journal({gone});
    const CheckResult result = check();
    ASSERT_EQ(result.cleanup_items.size(), 1u);

    std::stop_source stop;
    sink.hook = [&](const PatchState& state) {
        if (state.phase == PatchPhase::cleaning) stop.request_stop();
    };
    auto updated = run(result, stop.get_token());
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "ZELVORA_CANCELLED");
    EXPECT_EQ(read_file(at(exe.path)), exe.content);
    EXPECT_TRUE(fs::exists(at(gone.path)));
    auto journal = read_journal(folder());
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->contains("data/gone.bin"));
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace zelvora
