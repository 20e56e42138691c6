/*
 * Tests validate_manifest by building small catalogues, each a single launch entry plus extras,
 * and comparing the one message it answers, or "ok", with the catalogue_message constants. The
 * table test fixes which failure wins when several are present. Structure failures come first,
 * then a scan of the entries in catalogue order that stops at the first invalid entry or size
 * overflow, then path conflicts, then the size total. The remaining tests cover digest characters,
 * repeats and conflicts far apart, the file-count limit, protected entries, source filtering and
 * its cap, cancellation before and between sources, and reading with catalogue_read_limits.
 */
#include "engine/catalogue/manifest_validation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

// The built-in source URL. Every accepted result puts a source with exactly this URL first, and a
// listed source with the same text is dropped.
const std::string kBase = "https://zelvora.com/updater/";
// A well-formed digest: 64 characters, all from 0 to 9 and a to f, as the DigestBytes test
// requires.
const std::string kDigest(64, 'a');
// The cases below show that the version check needs exactly 36 characters, each a hex digit in
// either case or a hyphen, with no check on where the hyphens stand.
const std::string kVersion = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

// Size defaults to 1, so a catalogue's total stays far below MAX_CLIENT_BYTES unless a case sets a
// size.
Entry entry(std::string path, std::uint64_t size = 1) { return Entry{std::move(path), size, kDigest}; }

// Gives the smallest valid catalogue. Its launch entry stays first, so the cases can reach it as
// files[0].
Manifest catalogue(std::vector<Entry> extra = {}) {
    Manifest m;
    m.schema = 1;
    m.version = kVersion;
    // A launch path that names no entry is a structure failure. One that matches its entry only in
    // another letter case is kSizeOrLaunch instead (see the two "launch upper case" cases).
    m.launch = "system/l2.exe";
    m.files.push_back(entry("system/l2.exe"));
    for (auto& e : extra) m.files.push_back(std::move(e));
    return m;
}

// Collapses the result into one string, so a table can compare success and every failure the same
// way.
std::string message_of(const Manifest& m) {
    auto result = validate_manifest(m, kBase);
    return result ? std::string("ok") : result.error();
}

using namespace catalogue_message;

// The name only labels the case through SCOPED_TRACE, so a failing case can be told from the
// others.
struct Case {
    const char* name;
    Manifest manifest;
    std::string_view expected;  // "ok" or the message
};

TEST(ManifestValidation, MessagesAndTheOrderInWhichTheyWin) {
    // Starts from the valid catalogue and applies one change, so each case differs from "valid" in
    // a single respect.
    auto with = [](auto change) {
        Manifest m = catalogue();
        change(m);
        return m;
    };
    const std::string max_half = std::to_string(MAX_CLIENT_BYTES / 2);
    // Repeats and conflicts are found with letter case folded, Cyrillic included, while the launch
    // path and the latest-patch names must match an entry exactly.
    const std::vector<Case> cases = {
        {"valid", catalogue({entry("Data/a.txt"), entry("data/b.txt")}), "ok"},
        {"schema 2", with([](Manifest& m) { m.schema = 2; }), kUnknownStructure},
        {"version of 36 hyphens", with([](Manifest& m) { m.version = std::string(36, '-'); }), "ok"},
        {"version of upper-case hex", with([](Manifest& m) { m.version = std::string(36, 'F'); }), "ok"},
        {"version of 35", with([](Manifest& m) { m.version.pop_back(); }), kUnknownStructure},
        {"version of 37", with([](Manifest& m) { m.version += 'a'; }), kUnknownStructure},
        {"version with g", with([](Manifest& m) { m.version[3] = 'g'; }), kUnknownStructure},
        {"launch elsewhere", with([](Manifest& m) { m.launch = "system/l3.exe"; }), kUnknownStructure},
        {"launch upper case, entry upper case", with([](Manifest& m) { m.launch = m.files[0].path = "SYSTEM/L2.EXE"; }),
         "ok"},
        {"launch upper case, entry lower case", with([](Manifest& m) { m.launch = "SYSTEM/L2.EXE"; }), kSizeOrLaunch},
        {"no files", with([](Manifest& m) { m.files.clear(); }), kUnknownStructure},
        {"structure wins over a bad path", with([](Manifest& m) {
             // Schema 0 is judged before any entry, so the invalid path "../x" never gets
             // reported.
             m.schema = 0;
             m.files.push_back(entry("../x"));
         }),
         kUnknownStructure},
        {"bad path", catalogue({entry("a/../b")}), kInvalidEntry},
        {"repeated path in other case", catalogue({entry("Data/a.txt"), entry("data/A.TXT")}), kInvalidEntry},
        {"repeated path in Cyrillic case", catalogue({entry("Дані/файл"), entry("дані/ФАЙЛ")}), kInvalidEntry},
        {"upper-case digest", with([](Manifest& m) { m.files[0].sha256[5] = 'A'; }), kInvalidEntry},
        {"short digest", with([](Manifest& m) { m.files[0].sha256.pop_back(); }), kInvalidEntry},
        {"conflict in other case", catalogue({entry("a/b"), entry("A/B/c")}), kPathConflict},
        {"file beside its folder", catalogue({entry("a/x"), entry("a")}), kPathConflict},
        {"Data beside data/x", catalogue({entry("Data"), entry("data/x")}), kPathConflict},
        {"conflict through Unicode case", catalogue({entry("ДАНІ"), entry("дані/x")}), kPathConflict},
        {"repeat mixing ASCII and Cyrillic case", catalogue({entry("Data/Ж.txt"), entry("data/ж.TXT")}), kInvalidEntry},
        {"a/b beside a/bc", catalogue({entry("a/b"), entry("a/bc")}), "ok"},
        {"invalid entry wins over a conflict", catalogue({entry("a"), entry("a/b"), entry("c:d")}), kInvalidEntry},
        {"total exactly the limit", with([](Manifest& m) {
             // A total of (MAX_CLIENT_BYTES - 1) + 1 equals the limit and passes, so the limit
             // itself is allowed.
             m.files[0].size = MAX_CLIENT_BYTES - 1;
             m.files.push_back(entry("b", 1));
         }),
         "ok"},
        {"total one byte over", with([](Manifest& m) {
             // A total of MAX_CLIENT_BYTES + 1 is one byte over, and the answer is kSizeOrLaunch.
             m.files[0].size = MAX_CLIENT_BYTES;
             m.files.push_back(entry("b", 1));
         }),
         kSizeOrLaunch},
        {"conflict wins over the size", with([](Manifest& m) {
             // The total is over the limit, but "system/l2.exe/x" places a file under the launch
             // file. The conflict is answered, so conflicts are judged before the total.
             m.files[0].size = MAX_CLIENT_BYTES + 1;
             m.files.push_back(entry("system/l2.exe/x"));
         }),
         kPathConflict},
        {"overflow stops before later entries", catalogue({entry("big", UINT64_MAX), entry("bad/../path")}),
         kSizeOverflow},
        {"bad entry before the overflow wins", catalogue({entry("bad/../path"), entry("big", UINT64_MAX)}),
         kInvalidEntry},
        {"protected entry still conflicts", catalogue({entry("x.log"), entry("x.log/a")}), kPathConflict},
        {"latest patch in other case", with([](Manifest& m) { m.latest_patch_files = {"SYSTEM/l2.exe"}; }),
         kInvalidLatestPatch},
        {"latest patch repeated", with([](Manifest& m) {
             // An exact duplicate in the latest-patch list is refused, even though the name is
             // otherwise valid.
             m.latest_patch_files = {"system/l2.exe", "system/l2.exe"};
         }),
         kInvalidLatestPatch},
        {"latest patch names a protected entry", with([](Manifest& m) {
             // This entry is among those dropped as protected (see
             // DropsProtectedEntriesKeepingOrder), and the latest-patch list may not name it.
             m.files.push_back(entry("system/L2Accounts.ini"));
             m.latest_patch_files = {"system/L2Accounts.ini"};
         }),
         kInvalidLatestPatch},
        {"latest patch valid", with([](Manifest& m) { m.latest_patch_files = {"system/l2.exe"}; }), "ok"},
    };
    // Every case runs even after one fails, and SCOPED_TRACE names the failing case in the report.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(message_of(c.manifest), c.expected);
    }
}

// A digest is 64 of "0" to "9" and "a" to "f", wherever in it a wrong byte stands.
TEST(ManifestValidation, DigestBytes) {
    // All sixteen allowed characters appear, so no allowed character is refused.
    EXPECT_EQ(
        message_of(catalogue({Entry{"a", 1, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"}})),
        "ok");
    // Each wrong byte stands just outside an allowed range ('/' and ':' around the digits, '`' and
    // 'g' around a to f) or is upper case, NUL or above 0x7F. The offsets cover the first and last
    // byte and several in between.
    for (const char wrong : {'/', ':', '@', 'A', 'F', 'G', '`', 'g', 'z', ' ', '\0', '\xB0', '\xE1', '\xFF'}) {
        for (const std::size_t at : {0, 5, 7, 8, 31, 56, 63}) {
            std::string digest = kDigest;
            digest[at] = wrong;
            // The cast makes NUL and bytes above 0x7F print as numbers in the trace.
            SCOPED_TRACE(std::to_string(static_cast<unsigned char>(wrong)) + " at " + std::to_string(at));
            EXPECT_EQ(message_of(catalogue({Entry{"a", 1, digest}})), kInvalidEntry);
        }
    }
}

// Long catalogues mixing ASCII and other paths: a repeat or a conflict is found however far
// apart the two entries stand.
TEST(ManifestValidation, RepeatsAndConflictsFarApart) {
    // Every index divisible by 3 gives a Cyrillic path, for example "Тека/Файл_0" and
    // "Тека/Файл_39". The others give ASCII paths such as "Dir/file_1" and "Dir/file_38".
    std::vector<Entry> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(entry(i % 3 ? "Dir/file_" + std::to_string(i) : "Тека/Файл_" + std::to_string(i)));
    }
    // Forty distinct paths with no repeats or conflicts pass, so any failure below comes from the
    // added entry.
    EXPECT_EQ(message_of(catalogue(many)), "ok");
    // Each added path either repeats an existing one in another case (kInvalidEntry), puts a file
    // under an existing file (kPathConflict), or, for "DIR", makes a file of an existing folder
    // (kPathConflict). "dir/file_40" collides with nothing.
    const struct {
        const char* added;
        std::string_view expected;
    } cases[] = {
        {"dir/FILE_1", kInvalidEntry},  {"тека/файл_0", kInvalidEntry},  {"ТЕКА/ФАЙЛ_39", kInvalidEntry},
        {"DIR/file_38", kInvalidEntry}, {"dir/file_1/x", kPathConflict}, {"тека/файл_3/x", kPathConflict},
        {"DIR", kPathConflict},         {"dir/file_40", "ok"},
    };
    for (const auto& c : cases) {
        // Positions 0, 9, 20 and the end put the added entry before, among and after the entry it
        // collides with. For example, "dir/FILE_1" at 0 precedes "Dir/file_1", and at 20 follows
        // it.
        for (const std::size_t at : {std::size_t{0}, std::size_t{9}, std::size_t{20}, many.size()}) {
            SCOPED_TRACE(std::string(c.added) + " at " + std::to_string(at));
            std::vector<Entry> with = many;
            with.insert(with.begin() + static_cast<std::ptrdiff_t>(at), entry(c.added));
            EXPECT_EQ(message_of(catalogue(with)), c.expected);
        }
    }
}

// The launch entry counts toward MAX_CATALOGUE_FILES. It and MAX_CATALOGUE_FILES - 1 extras reach
// the limit exactly and pass, and one more entry is a structure failure.
TEST(ManifestValidation, FileCountLimits) {
    Manifest m = catalogue();
    for (std::size_t i = 1; i < MAX_CATALOGUE_FILES; ++i) m.files.push_back(entry("f/" + std::to_string(i)));
    EXPECT_EQ(message_of(m), "ok");
    m.files.push_back(entry("one-more"));
    EXPECT_EQ(message_of(m), kUnknownStructure);
}

// The L2Accounts.ini entry, the .LOG file under logs and the file under Screenshots are removed
// from the result. The others keep their catalogue order, and "screenshot.png", only like the
// folder's name, stays.
TEST(ManifestValidation, DropsProtectedEntriesKeepingOrder) {
    Manifest m = catalogue({entry("b.txt"), entry("system/L2Accounts.ini"), entry("logs/x.LOG"), entry("a.txt"),
                            entry("Screenshots/1.png"), entry("screenshot.png")});
    auto result = validate_manifest(m, kBase);
    // Streaming result.error() makes the report show the message when validation fails
    // unexpectedly.
    ASSERT_TRUE(result) << result.error();
    std::vector<std::string> paths;
    for (const Entry& e : result->files) paths.push_back(e.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"system/l2.exe", "b.txt", "a.txt", "screenshot.png"}));
}

TEST(ManifestValidation, SourcesAreFilteredAndTheBuiltInOneComesFirst) {
    Manifest m = catalogue();
    // Each source breaks at most one rule, so the expected list shows which rule drops which
    // source.
    m.sources = {
        {"mirror", "https://a.example/x/"},
        {std::string(256, 'n'), "https://b.example/"},
        {"plain http", "http://c.example/"},
        {"user", "https://u@d.example/"},
        {"password", "https://:p@d.example/"},
        {"bare query", "https://e.example/x/?"},
        {"bare fragment", "https://e.example/x/#"},
        {"no slash", "https://f.example/x"},
        {"", "https://g.example/"},
        {"built-in again", kBase},
        {"built-in other case", "https://ZELVORA.com/updater/"},
        {"origin alone", "https://h.example"},
        {"same url twice", "https://a.example/x/"},
        {std::string(255, 'n'), "  https://i.example/y/  "},
        {"not a url", "https://exa mple/"},
    };
    auto result = validate_manifest(m, kBase);
    ASSERT_TRUE(result) << result.error();
    // Sources are dropped for a 256-byte name, http, user or password parts, an empty query or
    // fragment, a path without a trailing slash, an empty name, the built-in URL's exact text, or
    // a space in the host. Those kept keep their order and text: a name of 255 bytes, a bare
    // origin, a host differing only in case, a repeated URL, and surrounding spaces.
    const std::vector<Source> expected = {
        {"ZELVORA", kBase},
        {"mirror", "https://a.example/x/"},
        {"built-in other case", "https://ZELVORA.com/updater/"},
        {"origin alone", "https://h.example"},
        {"same url twice", "https://a.example/x/"},
        {std::string(255, 'n'), "  https://i.example/y/  "},
    };
    EXPECT_EQ(result->sources, expected);
}

// A source URL is parsed only up to 8 KiB; a longer one is dropped like any unusable source.
TEST(ManifestValidation, DropsSourceUrlsLongerThanEightKilobytes) {
    // Builds a URL of exactly `bytes` bytes. It appends "x/" while room remains, and if one byte
    // is still short it inserts "y" before the final slash. From 18 bytes: 8192 is reached by
    // pairs alone, and 8193 stops at 8192 and adds the "y".
    auto url_of = [](std::size_t bytes) {
        std::string url = "https://a.example/";
        while (url.size() + 2 <= bytes) url += "x/";
        if (url.size() < bytes) url.insert(url.size() - 1, "y");
        return url;
    };
    // These assertions guarantee that the two URLs sit exactly at the limit and one byte past it.
    ASSERT_EQ(url_of(kMaxSourceUrlBytes).size(), 8192u);
    ASSERT_EQ(url_of(kMaxSourceUrlBytes + 1).size(), 8193u);
    Manifest m = catalogue();
    m.sources = {{"longest", url_of(kMaxSourceUrlBytes)}, {"too long", url_of(kMaxSourceUrlBytes + 1)}};
    auto result = validate_manifest(m, kBase);
    ASSERT_TRUE(result) << result.error();
    // Two sources remain, the built-in one first and "longest" second, so only the longer URL was
    // dropped.
    ASSERT_EQ(result->sources.size(), 2u);
    EXPECT_EQ(result->sources[1].name, "longest");
}

// Sources whose hosts are thousands of one-letter Cyrillic labels: each costs milliseconds to
// convert, each is refused for its query.
std::vector<Source> slow_sources(std::size_t count) {
    // Labels of three bytes are added while room remains for the six bytes of "com/?q". This keeps
    // the whole URL under kMaxSourceUrlBytes, so it gets parsed and then refused for its query
    // rather than for its length.
    std::string url = "https://";
    while (url.size() + 3 + 6 < kMaxSourceUrlBytes) url += "\xD0\xB4.";  // "д."
    url += "com/?q";
    return std::vector<Source>(count, Source{"slow", url});
}

TEST(ManifestValidation, AStopIsSeenBeforeTheSourcesAreJudged) {
    Manifest m = catalogue();
    m.sources = slow_sources(3);
    std::stop_source stop;
    // The stop is requested before the call, so the cancellation text must come back before any
    // source is judged.
    stop.request_stop();
    auto result = validate_manifest(m, kBase, stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "ZELVORA_CANCELLED");
}

// A stop while the sources are judged answers within one source's work, not after all of them.
// The time allowed follows the machine: judging a tenth of the sources, measured first here, or
// a second if that is longer; all of them take ten times as long.
TEST(ManifestValidation, AStopIsSeenBetweenSources) {
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t kSources = 3000;  // seconds of work
    // Times 300 sources, with no stop token, on this machine. The bound below then follows the
    // machine's speed rather than a fixed figure.
    const Clock::duration a_tenth = [] {
        Manifest m = catalogue();
        m.sources = slow_sources(kSources / 10);
        const auto begin = Clock::now();
        (void)validate_manifest(std::move(m), kBase);
        return Clock::now() - begin;
    }();
    // Takes the longer of a tenth of the work and one second, so a fast machine still allows a
    // full second.
    const Clock::duration allowed = std::max<Clock::duration>(a_tenth, std::chrono::seconds(1));

    Manifest m = catalogue();
    m.sources = slow_sources(kSources);
    std::stop_source stop;
    // Moved in, so that no copy of the sources delays the first test of the stop.
    std::atomic<Clock::rep> stopped_at{0};
    // Sleeping 50 ms lets the stop arrive while the 3000 sources are still being judged. The time
    // is recorded just before the request, so the latency covers only the answer.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stopped_at = Clock::now().time_since_epoch().count();
        stop.request_stop();
    });
    auto result = validate_manifest(std::move(m), kBase, stop.get_token());
    // The answer time is taken before the join, so waiting for the thread adds nothing to the
    // latency.
    const auto answered_at = Clock::now();
    // Joining first makes the read of stopped_at below see the stored time.
    stopper.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "ZELVORA_CANCELLED");
    const auto latency = answered_at - Clock::time_point(Clock::duration(stopped_at.load()));
    // If the stop were seen only after all sources, the latency would approach ten times a_tenth
    // and exceed the bound.
    EXPECT_LT(latency, allowed) << "a tenth of the sources took "
                                << std::chrono::duration_cast<std::chrono::milliseconds>(a_tenth).count() << " ms";
}

// Reading with the limits that validation allows gives the same result as reading everything,
// for catalogues whose lists are far too long and for sources that normalisation filters.
TEST(ManifestValidation, ReadingOnlyWhatValidationNeedsChangesNoResult) {
    // Each file is written as a JSON array of path, size and digest, with the launch entry first.
    const std::string head = R"({"schema":1,"version":")" + kVersion + R"(","launch":"system/l2.exe","files":[)";
    const std::string launch = R"(["system/l2.exe",1,")" + kDigest + "\"]";
    // Every item is preceded by a comma, so the output must follow an item already written.
    auto many = [](std::size_t count, auto item) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += "," + item(i);
        return out;
    };
    auto file = [](std::size_t i) { return "[\"f/" + std::to_string(i) + "\",1,\"" + kDigest + "\"]"; };
    // The six URLs cycle through sources that are kept, refused, equal to the built-in one, and
    // the built-in one in another case. This makes the source filtering matter to the result.
    auto source = [](std::size_t i) {
        static const char* const urls[] = {"https://a.example/",           "http://b.example/",
                                           "https://zelvora.com/updater/", "https://c.example/?",
                                           "https://ZELVORA.com/updater/", "https://d.example/x"};
        return "[\"s" + std::to_string(i) + "\",\"" + urls[i % 6] + "\"]";
    };
    // Names only f/0, f/1 and f/2, so the overlong latest-patch list is full of repeats.
    auto quoted = [](std::size_t i) { return "\"f/" + std::to_string(i % 3) + "\""; };
    // "one file too many" holds the launch file plus MAX_CATALOGUE_FILES entries, one over the
    // limit, while "exactly the limit" holds one entry fewer.
    const std::vector<std::pair<const char*, std::string>> documents = {
        {"ordinary", head + launch + many(5, file) + R"(],"sources":[)" + source(0) + many(30, source) +
                         R"(],"latest_patch_files":["f/1","f/2"]})"},
        {"one file too many", head + launch + many(MAX_CATALOGUE_FILES, file) + R"(],"sources":[]})"},
        {"exactly the limit", head + launch + many(MAX_CATALOGUE_FILES - 1, file) + R"(],"sources":[]})"},
        {"latest patch far too long", head + launch + many(5, file) + R"(],"sources":[],"latest_patch_files":["f/0")" +
                                          many(MAX_CATALOGUE_FILES + 5, quoted) + "]}"},
        {"few sources", head + launch + R"(],"sources":[)" + source(2) + "," + source(4) + "]}"},
    };
    for (const auto& [name, document] : documents) {
        SCOPED_TRACE(name);
        auto whole = parse_manifest(document);
        ASSERT_TRUE(whole) << whole.error();
        auto limited = parse_manifest(document, catalogue_read_limits(kBase, {}));
        ASSERT_TRUE(limited) << limited.error();
        // The limited read keeps at most one file past the limit. The equal results below show
        // that this is still enough for validation to refuse the count.
        EXPECT_LE(limited->files.size(), MAX_CATALOGUE_FILES + 1);
        EXPECT_LE(limited->latest_patch_files.size(), MAX_CATALOGUE_FILES + 1);
        // One of the MAX_SOURCES places goes to the built-in source, so reading more listed
        // sources than MAX_SOURCES - 1 would change nothing.
        EXPECT_LE(limited->sources.size(), MAX_SOURCES - 1);
        auto from_whole = validate_manifest(std::move(whole).value(), kBase);
        auto from_limited = validate_manifest(std::move(limited).value(), kBase);
        // Both reads must agree on success, and then on the whole result or on the message.
        ASSERT_EQ(from_whole.ok(), from_limited.ok());
        if (from_whole) {
            EXPECT_EQ(*from_whole, *from_limited);
        } else {
            EXPECT_EQ(from_whole.error(), from_limited.error());
        }
    }
}

// The built-in source takes the first place and s0 to s6 the other seven. s7 to s9 fall past
// MAX_SOURCES.
TEST(ManifestValidation, KeepsAtMostEightSources) {
    Manifest m = catalogue();
    for (int i = 0; i < 10; ++i)
        m.sources.push_back({"s" + std::to_string(i), "https://s" + std::to_string(i) + ".example/"});
    auto result = validate_manifest(m, kBase);
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->sources.size(), MAX_SOURCES);
    EXPECT_EQ(result->sources.front().name, "ZELVORA");
    EXPECT_EQ(result->sources.back().name, "s6");
}

}  // namespace
}  // namespace zelvora
