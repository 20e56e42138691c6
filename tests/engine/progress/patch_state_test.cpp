// The progress record: how a check's result becomes the page's state, and its exact JSON text.

#include "engine/progress/patch_state.hpp"

#include "engine/progress/progress_sink.hpp"
#include "support/recording_progress_sink.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace zelvora {
namespace {

Entry entry(std::string path, std::uint64_t size) { return {std::move(path), size, std::string(64, 'a')}; }

CheckResult sample_check() {
    CheckResult check;
    check.folder = "/games/zelvora";
    check.manifest.version = "2024.06.01";
    check.manifest.files = {entry("system/l2.exe", 10), entry("a.bin", 100), entry("b.bin", 2000),
                            entry("c.bin", 30000)};
    check.manifest.sources = {{"ZELVORA", "https://zelvora.com/updater/"}, {"Mirror", "https://m.example/"}};
    check.files_to_check = 3;
    check.launch_present = true;
    return check;
}

// With no needed items, clean-up items or settings migration, state_from_check reports ready with
// zero units and zero bytes, even though the manifest lists four files.
TEST(StateFromCheck, ChecksWithoutWorkAreReady) {
    const PatchState state = state_from_check(sample_check());
    EXPECT_EQ(state.phase, PatchPhase::ready);
    EXPECT_EQ(state.needed_files, 0u);
    EXPECT_EQ(state.total_bytes, 0u);
}

// Every needed item and every clean-up item is one unit, and a migration adds one more; only
// needed items add bytes, taken from the manifest files after the first.
TEST(StateFromCheck, AnyKindOfWorkMakesTheStateAvailableAndCountsAsUnits) {
    struct Case {
        const char* name;
        std::size_t needed;
        std::size_t cleanup;
        bool migration;
        std::uint64_t units;
        std::uint64_t bytes;
    };
    // The "all three" row traces as 3 needed + 2 clean-up + 1 migration = 6 units, and 100 + 2000
    // + 30000 bytes from the three needed files.
    const Case cases[] = {
        {"needed items only", 2, 0, false, 2, 100 + 2000},
        {"clean-up items only", 0, 3, false, 3, 0},
        {"settings migration only", 0, 0, true, 1, 0},
        {"all three", 3, 2, true, 6, 100 + 2000 + 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckResult check = sample_check();
        // Indexing starts at 1 to skip the launch file, so needed items take sizes 100, 2000 and
        // 30000 in that order.
        for (std::size_t i = 0; i < c.needed; ++i)
            check.needed_items.push_back({check.manifest.files[i + 1], NeededKind::Plain, {}});
        for (std::size_t i = 0; i < c.cleanup; ++i) check.cleanup_items.push_back({"old" + std::to_string(i), {}});
        check.settings_migration = c.migration;

        const PatchState state = state_from_check(check);
        EXPECT_EQ(state.phase, PatchPhase::available);
        EXPECT_EQ(state.needed_files, c.units);
        EXPECT_EQ(state.total_bytes, c.bytes);
    }
}

// Compares the whole record: total_files is the manifest's file count, checked_files equals
// files_to_check, installed follows launch_present, and the done, speed, source and slow fields
// keep their defaults.
TEST(StateFromCheck, CopiesTheCheckAndStartsWithNothingDone) {
    CheckResult check = sample_check();
    // A variant item carries the preferred variant's size, which is what gets downloaded.
    check.needed_items.push_back(
        {entry("system/l2.dat", 777), NeededKind::Variant, {entry("system/dat/ru/l2.dat", 777)}});
    check.launch_present = false;

    const PatchState state = state_from_check(check);
    PatchState expected;
    expected.phase = PatchPhase::available;
    expected.version = "2024.06.01";
    expected.total_files = 4;
    expected.files_to_check = 3;
    expected.checked_files = 3;
    expected.needed_files = 1;
    expected.installed = false;
    expected.total_bytes = 777;
    // Only source names reach the state; the URLs are dropped.
    expected.sources = {"ZELVORA", "Mirror"};
    EXPECT_EQ(state, expected);
    // The remaining time stays empty because nothing has been downloaded yet.
    EXPECT_FALSE(state.remaining_seconds.has_value());
}

// Sets every field away from its default, including the largest u64 total and a non-ASCII source
// name, so each key's written form can be checked.
PatchState busy_state() {
    PatchState state;
    state.phase = PatchPhase::downloading;
    state.version = "1.2";
    state.total_files = 5;
    state.files_to_check = 4;
    state.checked_files = 3;
    state.needed_files = 2;
    state.installed = true;
    state.total_bytes = 18446744073709551615u;
    state.done_bytes = 9;
    state.done_files = 1;
    state.bytes_per_second = 1048576;
    state.remaining_seconds = 42;
    state.sources = {"ZELVORA", "Дзеркало"};
    state.source = 1;
    state.slow = true;
    return state;
}

// The exact text has fifteen keys in a fixed order, no spaces after colons or commas, the u64
// maximum written in full and non-ASCII text written raw.
TEST(SerializePatchState, WritesTheFifteenKeysInOrderWithoutSpaces) {
    EXPECT_EQ(serialize_patch_state(busy_state()),
              R"({"phase":"downloading","version":"1.2","total_files":5,"files_to_check":4,"checked_files":3,)"
              R"("needed_files":2,"installed":true,"total_bytes":18446744073709551615,"done_bytes":9,"done_files":1,)"
              R"("bytes_per_second":1048576,"remaining_seconds":42,"sources":["ZELVORA","Дзеркало"],"source":1,)"
              R"("slow":true})");
}

// A default record reads as phase ready with empty strings and list, zeros, and null for
// remaining_seconds, whose key is still written.
TEST(SerializePatchState, AbsentRemainingTimeIsNullAndTheKeyStays) {
    PatchState state;
    EXPECT_EQ(serialize_patch_state(state),
              R"({"phase":"ready","version":"","total_files":0,"files_to_check":0,"checked_files":0,)"
              R"("needed_files":0,"installed":false,"total_bytes":0,"done_bytes":0,"done_files":0,)"
              R"("bytes_per_second":0,"remaining_seconds":null,"sources":[],"source":0,"slow":false})");
}

TEST(SerializePatchState, EscapesQuotesBackslashesAndControlsAndKeepsUnicodeAsIs) {
    PatchState state;
    state.version = "v\"1\"\\\n";
    state.sources = {"Зеркало \"№1\"", "tab\there", "bell\x07", "😀", "del\x7f"};
    const std::string text = serialize_patch_state(state);
    EXPECT_NE(text.find(R"("version":"v\"1\"\\\n")"), std::string::npos) << text;
    // The DEL byte is expected raw, after the `del` text and before the closing quote.
    EXPECT_NE(text.find(R"("sources":["Зеркало \"№1\"","tab\there","bell\u0007","😀","del)"
                        "\x7f"
                        R"("])"),
              std::string::npos)
        << text;
    // The page parses it back to the same texts.
    const auto parsed = nlohmann::json::parse(text);
    // Decoding with a common JSON library must give back the exact original bytes, so the escaping
    // loses nothing.
    EXPECT_EQ(parsed["version"], state.version);
    EXPECT_EQ(parsed["sources"].get<std::vector<std::string>>(), state.sources);
}

// Each of the five phases is written as its lowercase word under the phase key.
TEST(SerializePatchState, EveryPhaseHasItsWord) {
    const std::pair<PatchPhase, const char*> phases[] = {
        {PatchPhase::checking, "checking"},       {PatchPhase::available, "available"}, {PatchPhase::ready, "ready"},
        {PatchPhase::downloading, "downloading"}, {PatchPhase::cleaning, "cleaning"},
    };
    for (const auto& [phase, word] : phases) {
        PatchState state;
        state.phase = phase;
        EXPECT_EQ(nlohmann::json::parse(serialize_patch_state(state))["phase"], word);
    }
}

// The two-argument form appends to the caller's string rather than replacing it, so the result is
// the prefix followed by the same text the one-argument form returns.
TEST(SerializePatchState, AppendsToWhatTheWriterHolds) {
    std::string out = "prefix:";
    serialize_patch_state(PatchState{}, out);
    EXPECT_EQ(out, "prefix:" + serialize_patch_state(PatchState{}));
}

// The single-field writers give the same fragments the whole record holds: a quoted, escaped list
// for sources, null for an empty time, and the u64 maximum in full.
TEST(SerializePatchState, FieldWritersMatchTheWholeRecord) {
    std::string sources;
    patch_state_sources_field(std::vector<std::string>{"a", "b\""}, sources);
    EXPECT_EQ(sources, R"(["a","b\""])");
    std::string none;
    patch_state_remaining_seconds_field(std::nullopt, none);
    EXPECT_EQ(none, "null");
    std::string most;
    patch_state_remaining_seconds_field(std::numeric_limits<std::uint64_t>::max(), most);
    EXPECT_EQ(most, "18446744073709551615");
}

// An absent record is written as null, and a present one exactly as serialize_patch_state writes
// it.
TEST(PatchStateToJson, NullWithoutARecord) {
    EXPECT_EQ(patch_state_to_json(std::nullopt), "null");
    EXPECT_EQ(patch_state_to_json(busy_state()), serialize_patch_state(busy_state()));
}

// Names keep the input order, empty names included, and no sources give an empty list.
TEST(SourceNames, KeepsTheOrder) {
    const std::vector<Source> sources = {{"ZELVORA", "https://a/"}, {"B", "https://b/"}, {"", "https://c/"}};
    EXPECT_EQ(source_names(sources), (std::vector<std::string>{"ZELVORA", "B", ""}));
    EXPECT_TRUE(source_names({}).empty());
}

// The sink keeps a copy: changing done_bytes after the first emit leaves the first stored record
// equal to busy_state().
TEST(EmitProgress, HandsTheSinkACopyOfEachRecord) {
    testing::RecordingProgressSink sink;
    PatchState state = busy_state();
    emit_progress(sink, state);
    state.done_bytes = 10;
    emit_progress(sink, state);
    ASSERT_EQ(sink.count(), 2u);
    EXPECT_EQ(sink.states()[0], busy_state());
    EXPECT_EQ(sink.last().done_bytes, 10u);
}

}  // namespace
}  // namespace zelvora
