// The managed-files journal on real folders: which lines count as records, the bytes that the
// append and the rewrite leave, and what happens when the file is in the way or a step fails.

#include "engine/journal/journal.hpp"

#include "engine/catalogue/manifest_validation.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "engine/journal/service_file_write.hpp"
#include "engine/records/records.hpp"
#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::exists_no_follow;
using testing::InjectedFaults;
using testing::kAnyTempFile;
using testing::os_error;
using testing::read_file;
using testing::stored_attributes;
using testing::write_file;

// Sixty-four copies of one hex digit, the length of a hex SHA-256 digest, so records built from
// these look well formed. The two digits give two hashes that can be told apart.
const std::string kHashA(64, 'a');
const std::string kHashB(64, 'b');

// Builds a record with size 1 and kHashA unless a case needs other values, which keeps the tables
// short.
Entry entry(std::string path, std::uint64_t size = 1, std::string sha256 = kHashA) {
    return {std::move(path), size, std::move(sha256)};
}

// One serialized record with no line feed. Callers add the separators that the append or rewrite
// layout would leave.
std::string line(const Entry& e) { return serialize_entry(e); }

// The map as an ordered list, so whole journals compare in one expectation.
std::map<std::string, Entry> sorted(const JournalMap& map) { return {map.begin(), map.end()}; }

// ---- which lines are records ----

TEST(ParseJournal, KeepsUsableRecordsAndSkipsEverythingElse) {
    // Each case pairs raw journal bytes with the map that parse_journal should produce. The keys
    // are the lower-cased paths, while each Entry keeps its path as written.
    struct Case {
        std::string name;
        std::string bytes;
        std::map<std::string, Entry> expected;
    };
    const Entry a = entry("data/a.bin");
    const Entry cyrillic = entry("Дані/Файл.bin", 7, kHashB);
    // A line counts only if it holds exactly one record, optionally with whitespace or a CR around
    // it. In "text after the object", for example, both lines are dropped: one for the stray x and
    // one for holding two objects on one line, so nothing is kept.
    const std::vector<Case> cases = {
        {"append layout",
         "\n" + line(a) + "\n\n" + line(cyrillic) + "\n",
         {{"data/a.bin", a}, {"дані/файл.bin", cyrillic}}},
        {"rewrite layout without a final line feed",
         line(a) + "\n" + line(cyrillic),
         {{"data/a.bin", a}, {"дані/файл.bin", cyrillic}}},
        {"CR LF and whitespace around the object", " \t" + line(a) + " \r\n\r\n", {{"data/a.bin", a}}},
        {"array form of a record", R"(["data/a.bin",1,")" + kHashA + "\"]\n", {{"data/a.bin", a}}},
        {"unknown keys are skipped",
         R"({"x":[1,{"y":null}],"path":"data/a.bin","size":1,"sha256":")" + kHashA + "\"}",
         {{"data/a.bin", a}}},
        {"a malformed hash is kept; it just never matches",
         line(entry("b.bin", 3, "not-a-hash")),
         {{"b.bin", entry("b.bin", 3, "not-a-hash")}}},
        {"empty input", "", {}},
        {"only line feeds and CRs", "\n\r\n\n\r", {}},
        {"text after the object", line(a) + "x\n" + line(a) + line(a) + "\n", {}},
        {"a record split over two lines", "{\"path\":\"data/a.bin\",\n\"size\":1,\"sha256\":\"" + kHashA + "\"}", {}},
        {"missing field", R"({"path":"data/a.bin","size":1})", {}},
        {"wrong type", R"({"path":"data/a.bin","size":"1","sha256":"x"})", {}},
        {"negative size", R"({"path":"data/a.bin","size":-1,"sha256":"x"})", {}},
        {"repeated key", R"({"path":"data/a.bin","path":"b","size":1,"sha256":"x"})", {}},
        {"invalid UTF-8 in a string", "{\"path\":\"data/\xff.bin\",\"size\":1,\"sha256\":\"x\"}", {}},
        {"a damaged line does not hide its neighbours",
         line(a) + "\n{\"path\":\n" + line(cyrillic),
         {{"data/a.bin", a}, {"дані/файл.bin", cyrillic}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh map for each case, so records from one case cannot leak into the next
        // expectation.
        JournalMap map;
        parse_journal(c.bytes, map);
        EXPECT_EQ(sorted(map), c.expected);
    }
}

TEST(ParseJournal, SkipsPathsTheJournalMayNotManage) {
    const char* refused[] = {
        // settings files, in any ASCII letter case
        "system/option.ini",
        "SYSTEM/Option.INI",
        "ZelvoraL2Client.ini",
        "system/L2CompiledShader.bin",
        // protected paths
        ".zelvora-update.lock",
        ".zelvora-managed-v1.jsonl",
        ".zelvora-verified-v1.bak",
        "system/L2Accounts.ini",
        "Screenshots/shot.bmp",
        "system/crash.dmp",
        "launcher.exe",
        // invalid paths
        "",
        "../outside.bin",
        "/system/l2.exe",
        "system//l2.exe",
        "system\\l2.exe",
        "system/./l2.exe",
        "con.txt",
        "data/a.bin.",
        "data/a:b",
    };
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        JournalMap map;
        // Each refused path is parsed alone, so an empty map shows that this record itself was
        // dropped.
        parse_journal(line(entry(path)), map);
        EXPECT_TRUE(map.empty());
    }
    // Close relatives of refused paths are ordinary files.
    JournalMap map;
    // One path differs from a settings file only by an extra suffix, the other only by its
    // extension. Neither matches a refused rule, so both records are kept.
    parse_journal(line(entry("system/option.ini.old")) + "\n" + line(entry("system/L2Client.int")), map);
    EXPECT_EQ(map.size(), 2u);
}

TEST(ParseJournal, PathsDifferingInLetterCaseCollapseAndTheLastLineWins) {
    const Entry first = entry("Data/A.bin", 1, kHashA);
    const Entry second = entry("data/a.bin", 2, kHashB);
    const Entry third = entry("ΣΊΣΥΦΟΣ/Ä.bin", 3, kHashA);
    const Entry fourth = entry("σίσυφος/ä.bin", 4, kHashB);
    JournalMap map;
    // The order is first, third, second, fourth, and each pair shares a key. The later line wins:
    // second replaces first and fourth replaces third, which leaves two entries.
    parse_journal("\n" + line(first) + "\n\n" + line(third) + "\n\n" + line(second) + "\n\n" + line(fourth) + "\n",
                  map);
    // Full Unicode lower case, with the final sigma: the key of both Greek paths is the same.
    EXPECT_EQ(sorted(map), (std::map<std::string, Entry>{{"data/a.bin", second}, {"σίσυφος/ä.bin", fourth}}));

    // A later parse adds to the map and replaces what it repeats.
    parse_journal(line(first), map);
    // A parse into a map that already holds keys does not reset it. Here first replaces second
    // under "data/a.bin", and the Greek entry stays, so the size is still 2.
    EXPECT_EQ(map.at("data/a.bin"), first);
    EXPECT_EQ(map.size(), 2u);
}

TEST(CataloguePathSet, HoldsTheFullUnicodeLowerCaseOfEveryPath) {
    const std::vector<Entry> files = {entry("System/L2.exe"), entry("ДАНІ/ФАЙЛ.bin"), entry("İ.bin"),
                                      entry("data/a.bin")};
    // The set holds only lower-case keys. "İ.bin" becomes two code points, an "i" followed by a
    // combining dot above, not a plain "i".
    EXPECT_EQ(catalogue_path_set(files), (LowerPathSet{"system/l2.exe", "дані/файл.bin", "i\u0307.bin", "data/a.bin"}));
    // An empty catalogue gives an empty set, which the rewrite tests use to empty the journal.
    EXPECT_TRUE(catalogue_path_set({}).empty());
}

// ---- the file ----

class JournalFileTest : public ::testing::Test {
protected:
    // Each test gets its own game folder inside a scratch folder. Only the folder is created; the
    // journal path is not.
    JournalFileTest() : game(scratch / "game"), journal(game / kJournalName) { fs::create_directories(game); }

    testing::ScratchFolder scratch;
    fs::path game;
    fs::path journal;
};

TEST_F(JournalFileTest, ReadsNothingWhenThereIsNoJournalOrNoGameFolder) {
    // A missing journal is not an error: the read succeeds with an empty map.
    auto none = read_journal(game);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());

    // A game folder that does not exist yet also reads as an empty journal rather than an error.
    auto no_folder = read_journal(scratch / "not-yet");
    ASSERT_TRUE(no_folder) << no_folder.error();
    EXPECT_TRUE(no_folder->empty());
}

TEST_F(JournalFileTest, RefusesAJournalThatIsAFolderLinkOrOtherNonFile) {
    // Folders and links, dangling or not, share the path-blocked text. A FIFO gets the
    // not-regular-file text instead.
    const std::string blocked = path_blocked_text(kJournalName);
    write_file(scratch / "elsewhere.jsonl", line(entry("data/a.bin")));
    struct Case {
        const char* name;
        // A plain function pointer, which the capture-free lambdas below convert to.
        void (*make)(const fs::path& journal, const fs::path& scratch);
        std::string text;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& j, const fs::path&) { fs::create_directory(j); }, blocked},
        {"link to a file", [](const fs::path& j, const fs::path& s) { fs::create_symlink(s / "elsewhere.jsonl", j); },
         blocked},
        {"dangling link", [](const fs::path& j, const fs::path& s) { fs::create_symlink(s / "nowhere", j); }, blocked},
        {"FIFO", [](const fs::path& j, const fs::path&) { ASSERT_EQ(::mkfifo(j.c_str(), 0644), 0); },
         kNotRegularFileText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(journal, scratch.path());
        auto read = read_journal(game);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.text);

        // Opening a FIFO for writing without waiting fails before its kind is even looked at.
        auto appended = append_journal_entry(game, entry("data/b.bin"));
        ASSERT_FALSE(appended);
        // For the FIFO the append only has to fail. Its text is compared just for the blocked
        // kinds.
        if (c.text == blocked) {
            EXPECT_EQ(appended.error(), c.text);
        }

        // The rewrite must refuse every kind with the same text that the read gave.
        auto rewritten = rewrite_journal(game, {"data/a.bin"});
        ASSERT_FALSE(rewritten);
        EXPECT_EQ(rewritten.error(), c.text);

        // Nothing was written through a link: the target keeps its bytes, and the dangling link's
        // target was not created.
        EXPECT_EQ(read_file(scratch / "elsewhere.jsonl"), line(entry("data/a.bin")));
        EXPECT_FALSE(exists_no_follow(scratch / "nowhere"));
        // fs::remove deletes a link rather than its target, and it also removes the empty folder
        // or the FIFO, so the next case starts clean.
        fs::remove(journal);
    }
}

TEST_F(JournalFileTest, OpenAndReadErrorsKeepTheirOwnTextEvenForAFileInUse) {
    write_file(journal, line(entry("data/a.bin")));
    // Both the open and the read step are faulted with each code. Busy and access errors keep the
    // system's text like any other error.
    for (FileOp op : {FileOp::OpenRead, FileOp::Read}) {
        for (int code : {EACCES, EBUSY, EIO}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(op) << " " << code);
            InjectedFaults faults;
            faults.fail(op, kJournalName, code);
            auto read = read_journal(game, &faults);
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), os_error(code));
        }
    }
}

TEST_F(JournalFileTest, ReadsUpToTheLimitAndRefusesOneByteMore) {
    const Entry a = entry("data/a.bin");
    {
        // Writes exactly MAX_JSON_BYTES: one record, then blank-only lines that fill the rest.
        std::ofstream out(journal, std::ios::binary);
        out << line(a);
        // Lines of blanks up to the limit.
        std::string blank_lines;
        // 1024 lines, each a line feed plus 1023 spaces, make a block of 1024 × 1024 bytes that is
        // reused for every piece.
        for (int i = 0; i < 1024; ++i) blank_lines += "\n" + std::string(1023, ' ');
        std::uint64_t left = MAX_JSON_BYTES - line(a).size();
        while (left > 0) {
            // The last piece is cut to what is left, so the file ends exactly at the limit.
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, blank_lines.size()));
            out.write(blank_lines.data(), static_cast<std::streamsize>(piece));
            left -= piece;
        }
    }
    ASSERT_EQ(fs::file_size(journal), MAX_JSON_BYTES);
    auto at_limit = read_journal(game);
    ASSERT_TRUE(at_limit) << at_limit.error();
    EXPECT_EQ(sorted(*at_limit), (std::map<std::string, Entry>{{"data/a.bin", a}}));

    // resize_file grows the file by one zero byte, which puts it one byte past the limit.
    fs::resize_file(journal, MAX_JSON_BYTES + 1);
    auto over = read_journal(game);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), kJournalTooLargeText);
    // The rewrite fails on the same size check with the same text and leaves the oversized file at
    // its size.
    auto rewrite = rewrite_journal(game, {"data/a.bin"});
    ASSERT_FALSE(rewrite);
    EXPECT_EQ(rewrite.error(), kJournalTooLargeText);
    EXPECT_EQ(fs::file_size(journal), MAX_JSON_BYTES + 1);
}

TEST_F(JournalFileTest, ReadsLinesThatCrossReadsLikeTheSameBytesInMemory) {
    // Lines of many lengths (some longer than a read), damaged ones and CRs among them.
    std::string bytes;
    // 3000 lines over 2500 distinct lower-case keys.
    for (int i = 0; i < 3000; ++i) {
        const int k = i % 2500;  // the last 500 lines repeat earlier paths
        // Name lengths follow k * 37 % 200. For k = 10 that is 370 % 200 = 170 x's before "10".
        // The digits at the end keep every k's name distinct.
        const std::string name = "data/" + std::string(static_cast<std::size_t>(k * 37 % 200), 'x') + std::to_string(k);
        // Every seventh line spells the folder "DATA/", every third starts with an extra line feed
        // and every fifth ends in CR LF. For i = 0 all three apply: a line feed, the record for
        // "DATA/0", then CR LF.
        bytes += (i % 3 == 0 ? "\n" : "") + line(entry(i % 7 == 0 ? "DATA/" + name.substr(5) : name, i)) +
                 (i % 5 == 0 ? "\r\n" : "\n");
        // Every 97th line is followed by an unfinished record of over 70000 bytes, longer than a
        // read, which must be skipped whole.
        if (i % 97 == 0) bytes += "{\"path\":\"" + std::string(70000, 'y') + "\n";
    }
    write_file(journal, bytes);
    JournalMap expected;
    // The expectation comes from parsing the same bytes in memory, so the file reader is judged
    // against parse_journal itself.
    parse_journal(bytes, expected);
    // Upper-case folders collapse onto their lower-case twins and the last 500 lines repeat keys,
    // so exactly 2500 keys remain.
    ASSERT_EQ(expected.size(), 2500u);
    auto read = read_journal(game);
    ASSERT_TRUE(read) << read.error();
    // Each record's size is its line number, so equal maps also show that both readers let the
    // same later line win.
    EXPECT_TRUE(*read == expected);
}

TEST_F(JournalFileTest, AppendsLineFeedRecordLineFeedAndHidesTheJournal) {
    const Entry a = entry("data/a.bin", 10, kHashA);
    const Entry b = entry("Дані/b.bin", 20, kHashB);
    ASSERT_TRUE(append_journal_entry(game, a));
    // An append writes a line feed, the record and another line feed, so the record gets a line of
    // its own whatever the file ended with.
    EXPECT_EQ(read_file(journal), "\n" + line(a) + "\n");
    // The stored attribute value 0x2 is the one the test name calls hidden.
    EXPECT_EQ(stored_attributes(journal), "0x2");

    ASSERT_TRUE(append_journal_entry(game, b));
    // Two appends leave a blank line between records, which is the append layout.
    EXPECT_EQ(read_file(journal), "\n" + line(a) + "\n\n" + line(b) + "\n");
    // The Cyrillic path is written as raw UTF-8, not escaped, and the fields come in the order
    // path, size, sha256.
    EXPECT_EQ(line(b), R"({"path":"Дані/b.bin","size":20,"sha256":")" + kHashB + "\"}");

    auto read = read_journal(game);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(sorted(*read), (std::map<std::string, Entry>{{"data/a.bin", a}, {"дані/b.bin", b}}));
}

TEST_F(JournalFileTest, AnAppendAfterAnUnfinishedLineStartsALineOfItsOwn) {
    const Entry old = entry("data/old.bin");
    const Entry a = entry("data/a.bin");
    write_file(journal, line(old) + "\n{\"path\":\"data/cut");  // another writer stopped mid-line
    ASSERT_TRUE(append_journal_entry(game, a));
    // The append's leading line feed closes the cut line. The parse skips that line as damaged,
    // and the old and new records survive.
    EXPECT_EQ(read_file(journal), line(old) + "\n{\"path\":\"data/cut\n" + line(a) + "\n");
    auto read = read_journal(game);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(sorted(*read), (std::map<std::string, Entry>{{"data/a.bin", a}, {"data/old.bin", old}}));
}

TEST_F(JournalFileTest, AppendFailuresReportTheSystemsTextAndLeaveTheJournal) {
    write_file(journal, "\n" + line(entry("data/old.bin")) + "\n");
    const std::string before = read_file(journal);
    // The fault hits either the open for append or the write itself. In both cases none of the new
    // record reaches the file.
    for (FileOp op : {FileOp::OpenAppend, FileOp::Write}) {
        SCOPED_TRACE(static_cast<int>(op));
        InjectedFaults faults;
        faults.fail(op, kJournalName, ENOSPC);
        auto appended = append_journal_entry(game, entry("data/a.bin"), &faults);
        ASSERT_FALSE(appended);
        EXPECT_EQ(appended.error(), os_error(ENOSPC));
        EXPECT_EQ(read_file(journal), before);
    }
    // A file in use is not turned into the close-game sentinel here.
    InjectedFaults busy;
    busy.fail(FileOp::OpenAppend, kJournalName, EACCES);
    auto appended = append_journal_entry(game, entry("data/a.bin"), &busy);
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error(), os_error(EACCES));
}

TEST_F(JournalFileTest, RewriteKeepsOneRecordPerCataloguePathInTheRewriteLayout) {
    const Entry a = entry("data/a.bin", 1, kHashA);
    const Entry b = entry("data/b.bin", 2, kHashB);
    ASSERT_TRUE(append_journal_entry(game, a));
    ASSERT_TRUE(append_journal_entry(game, b));
    ASSERT_TRUE(rewrite_journal(game, {"data/a.bin", "data/b.bin"}));
    const std::string content = read_file(journal);
    // Either order is accepted, so the record order is not fixed. The layout is fixed: one record
    // per line, each ending in a line feed, with no blank lines.
    EXPECT_TRUE(content == line(a) + "\n" + line(b) + "\n" || content == line(b) + "\n" + line(a) + "\n") << content;
    EXPECT_EQ(stored_attributes(journal), "0x2");
}

TEST_F(JournalFileTest, RewriteDropsRecordsThatLeftTheCatalogueAndOlderDuplicates) {
    const Entry stays_old = entry("Data/Stays.bin", 1, kHashA);
    const Entry stays = entry("data/stays.bin", 2, kHashB);
    const Entry gone = entry("data/gone.bin");
    // The catalogue names the kept file in upper case. Keys compare in lower case, so it still
    // matches the journal's records.
    const std::vector<Entry> catalogue = {entry("DATA/STAYS.BIN"), entry("system/l2.exe")};
    // The journal holds two records for one key, one for a path outside the catalogue, a refused
    // settings file and an unparsable line.
    write_file(journal, line(stays_old) + "\n" + line(gone) + "\n" + line(stays) + "\n" +
                            line(entry("system/option.ini")) + "\ngarbage\n");
    ASSERT_TRUE(rewrite_journal(game, catalogue_path_set(catalogue)));
    // Only the later stays.bin record survives, with its own spelling and size 2. system/l2.exe is
    // in the catalogue but has no record, so nothing is written for it.
    EXPECT_EQ(read_file(journal), line(stays) + "\n");
}

TEST_F(JournalFileTest, RewriteWithAnEmptyCatalogueLeavesAnEmptyJournal) {
    write_file(journal, line(entry("data/a.bin")));
    // There are records but no catalogue paths, so the journal stays as a zero-byte file rather
    // than being deleted.
    ASSERT_TRUE(rewrite_journal(game, {}));
    EXPECT_TRUE(exists_no_follow(journal));
    EXPECT_EQ(read_file(journal), "");
}

TEST_F(JournalFileTest, RewriteWithoutUsableRecordsWritesNothing) {
    // With no journal at all, the rewrite succeeds and does not create one.
    ASSERT_TRUE(rewrite_journal(game, {"data/a.bin"}));
    EXPECT_FALSE(exists_no_follow(journal));

    // Neither content holds a usable record, even though the catalogue lists the refused path.
    for (std::string content : {std::string(), std::string("\n\ngarbage\r\n") + line(entry("system/option.ini"))}) {
        write_file(journal, content);
        const ino_t inode = testing::inode_of(journal);
        ASSERT_TRUE(rewrite_journal(game, {"data/a.bin", "system/option.ini"}));
        EXPECT_EQ(read_file(journal), content);
        // The same inode shows the file was left in place rather than replaced by a new one.
        EXPECT_EQ(testing::inode_of(journal), inode);
        // No attributes were stored, so the rewrite did not touch the file.
        EXPECT_EQ(stored_attributes(journal), std::nullopt);
    }
    // A missing game folder is also a success, and the rewrite does not create it.
    EXPECT_TRUE(rewrite_journal(scratch / "not-yet", {"data/a.bin"}));
    EXPECT_FALSE(exists_no_follow(scratch / "not-yet"));
}

TEST_F(JournalFileTest, AFailedRewriteLeavesTheOldJournalAndNoTemporaryFile) {
    const std::string before = "\n" + line(entry("data/a.bin")) + "\n\n" + line(entry("data/gone.bin")) + "\n";
    struct Case {
        FileOp op;
        std::string_view name;
        int code;
        std::string text;
    };
    // Creation of the temporary file is faulted under the journal's name, and writing and syncing
    // under any temporary name. Only a failed move puts kPersistFailedPrefix before the system
    // text.
    const Case cases[] = {
        {FileOp::CreateTemp, kJournalName, ENOSPC, os_error(ENOSPC)},
        {FileOp::Write, kAnyTempFile, ENOSPC, os_error(ENOSPC)},
        {FileOp::Sync, kAnyTempFile, EIO, os_error(EIO)},
        {FileOp::Move, kJournalName, EBUSY, std::string(kPersistFailedPrefix) + os_error(EBUSY)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write_file(journal, before);
        InjectedFaults faults;
        faults.fail(c.op, c.name, c.code);
        auto rewritten = rewrite_journal(game, {"data/a.bin"}, &faults);
        ASSERT_FALSE(rewritten);
        EXPECT_EQ(rewritten.error(), c.text);
        EXPECT_EQ(read_file(journal), before);
        // The journal as the single entry in the game folder shows that the temporary file was
        // removed after the failure.
        EXPECT_EQ(std::distance(fs::directory_iterator(game), fs::directory_iterator()), 1);
    }
}

TEST_F(JournalFileTest, ReadErrorsStopTheRewrite) {
    write_file(journal, line(entry("data/a.bin")));
    for (FileOp op : {FileOp::OpenRead, FileOp::Read}) {
        SCOPED_TRACE(static_cast<int>(op));
        InjectedFaults faults;
        faults.fail(op, kJournalName, EIO);
        // The read comes before any write, so a read fault ends the rewrite with the system text
        // and leaves the journal unchanged.
        auto rewritten = rewrite_journal(game, {"data/a.bin"}, &faults);
        ASSERT_FALSE(rewritten);
        EXPECT_EQ(rewritten.error(), os_error(EIO));
        EXPECT_EQ(read_file(journal), line(entry("data/a.bin")));
    }
}

TEST_F(JournalFileTest, RewriteReplacesAHiddenReadOnlyJournalAndHidesTheNewOne) {
    write_file(journal, line(entry("data/a.bin")) + "\n" + line(entry("data/b.bin")));
    // 0x3 adds read-only to hidden; the rewrite must still replace the file.
    testing::store_attributes(journal, "0x3");
    ASSERT_TRUE(rewrite_journal(game, {"data/b.bin"}));
    // The old journal had no final line feed; the new one ends with one.
    EXPECT_EQ(read_file(journal), line(entry("data/b.bin")) + "\n");
    // The temporary file starts with normal attributes, so the new journal is hidden only.
    EXPECT_EQ(stored_attributes(journal), "0x2");
}

}  // namespace
}  // namespace zelvora
