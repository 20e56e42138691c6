// The verified-hash cache: parsing through the small buffer within the byte limit, loading the
// game folder's file, and the exact bytes that a write leaves.

#include "engine/journal/verified_cache.hpp"

#include "common/json/json_test_source.hpp"
#include "engine/catalogue/manifest_validation.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "engine/journal/service_file_write.hpp"
#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::exists_no_follow;
using testing::InjectedFaults;
using testing::kAnyTempFile;
using testing::os_error;
using testing::read_file;
using testing::stored_attributes;
using testing::StringSource;
using testing::write_file;

// Digit strings of hex SHA-256 length, so the records look well formed.
const std::string kHashA(64, 'a');
const std::string kHashB(64, 'b');

// Records that stress the writer: a path with a quote and a backslash that need escaping, a size
// of 0, and the largest u64 size, 18446744073709551615.
const std::vector<Entry> kEntries = {
    {"system/l2.exe", 1024, kHashA},
    {"Дані/\"лапки\"\\.bin", 0, kHashB},
    {"data/a.bin", 18446744073709551615u, kHashA},
};
// The exact bytes a write must leave for kEntries: a compact array of objects with no spaces, no
// final line feed, and the quote and backslash escaped.
const std::string kEntriesText = R"([{"path":"system/l2.exe","size":1024,"sha256":")" + kHashA +
                                 R"("},{"path":"Дані/\"лапки\"\\.bin","size":0,"sha256":")" + kHashB +
                                 R"("},{"path":"data/a.bin","size":18446744073709551615,"sha256":")" + kHashA + "\"}]";

// `head`, then spaces up to `total` bytes, without holding them in memory; remembers the largest
// read it was asked for.
class PaddedSource final : public ByteSource {
public:
    PaddedSource(std::string head, std::uint64_t total) : head_(std::move(head)), total_(total) {}

    // Fills the buffer with the next bytes, the head first and spaces after, and never goes past
    // total_. Once offset_ reaches total_ it returns 0.
    Result<std::size_t> read_some(std::span<char> buffer) override {
        largest_request_ = std::max(largest_request_, buffer.size());
        // offset_ never passes total_, so total_ - offset_ cannot wrap, even with the maximum u64
        // total of the endless case.
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total_ - offset_));
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t at = offset_ + i;
            buffer[i] = at < head_.size() ? head_[at] : ' ';
        }
        offset_ += count;
        return count;
    }

    // Bytes handed out so far, which shows how far the reader went.
    std::uint64_t handed_out() const { return offset_; }
    std::size_t largest_request() const { return largest_request_; }

private:
    std::string head_;
    std::uint64_t total_;
    std::uint64_t offset_ = 0;
    std::size_t largest_request_ = 0;
};

// ---- parsing ----

TEST(ReadVerifiedCache, ReadsOneArrayFollowedOnlyByWhitespace) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string expected;  // "ok" or the start of the error text
    };
    const std::vector<Case> cases = {
        {"written form", kEntriesText, "ok"},
        {"followed by a line feed", kEntriesText + "\n", "ok"},
        {"surrounded by whitespace", " \r\n\t" + kEntriesText + " \t\r\n", "ok"},
        {"records in array form",
         R"([["system/l2.exe",1024,")" + kHashA + R"("],["Дані/\"лапки\"\\.bin",0,")" + kHashB +
             R"("],["data/a.bin",18446744073709551615,")" + kHashA + "\"]]",
         "ok"},
        {"followed by a second array", kEntriesText + "\n[]", "trailing characters at line 2 column 1"},
        {"followed by text", kEntriesText + "x", "trailing characters"},
        {"an object instead of an array", "{}", "invalid type: map, expected a sequence"},
        {"empty", "", "EOF while parsing a value at line 1 column 0"},
        {"cut short", kEntriesText.substr(0, kEntriesText.size() - 1), "EOF while parsing"},
        {"a record with a missing field", R"([{"path":"a","size":1}])", "missing field `sha256`"},
        {"a size that is not a u64", R"([{"path":"a","size":-1,"sha256":"x"}])", "invalid value: integer `-1`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three bytes a read, so every token crosses reads.
        StringSource source(c.bytes, 3);
        auto entries = read_verified_cache(source);
        if (c.expected == "ok") {
            ASSERT_TRUE(entries) << entries.error();
            EXPECT_EQ(*entries, kEntries);
        } else {
            ASSERT_FALSE(entries);
            EXPECT_TRUE(entries.error().starts_with(c.expected)) << entries.error();
        }
    }
}

TEST(ReadVerifiedCache, AnEmptyArrayParsesToNoRecords) {
    StringSource source("[]");
    auto entries = read_verified_cache(source);
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_TRUE(entries->empty());
}

TEST(ReadVerifiedCache, AReadErrorIsTheAnswer) {
    StringSource source(kEntriesText);
    // After 100 bytes the source reports this error, and the reader returns that text unchanged
    // rather than a parse error.
    source.fail_after(100, "Input/output error (os error 5)");
    auto entries = read_verified_cache(source);
    ASSERT_FALSE(entries);
    EXPECT_EQ(entries.error(), "Input/output error (os error 5)");
}

TEST(ReadVerifiedCache, StreamsThroughTheSmallBufferUpToTheByteLimit) {
    PaddedSource at_limit(kEntriesText, MAX_JSON_BYTES);
    auto entries = read_verified_cache(at_limit);
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_EQ(*entries, kEntries);
    // The largest read asked for equals kVerifiedCacheBufferBytes, so a file of MAX_JSON_BYTES is
    // streamed through the small buffer, not read whole.
    EXPECT_EQ(at_limit.largest_request(), kVerifiedCacheBufferBytes);

    PaddedSource over(kEntriesText, MAX_JSON_BYTES + 1);
    auto refused = read_verified_cache(over);
    ASSERT_FALSE(refused);
    // The reader stops after exactly one byte past the limit, which is enough to know the input is
    // too long.
    EXPECT_EQ(over.handed_out(), MAX_JSON_BYTES + 1);

    // An array that never ends is not read past the limit.
    PaddedSource endless("[", std::numeric_limits<std::uint64_t>::max());
    ASSERT_FALSE(read_verified_cache(endless));
    // Even a source that never ends is read only to MAX_JSON_BYTES + 1 bytes.
    EXPECT_EQ(endless.handed_out(), MAX_JSON_BYTES + 1);
}

// A cache longer than the quick check uses is judged without keeping its excess: one record
// past the limit shows that it is too long, and a bad record anywhere still spoils it.
TEST(ReadVerifiedCache, KeepsOneRecordPastTheLimitAndJudgesTheRest) {
    std::string bytes = "[";
    // MAX_CACHE_RECORDS + 50 array-form records, with a comma before each but the first. The
    // closing bracket is left off so that a bad record can still be appended.
    for (std::size_t i = 0; i < MAX_CACHE_RECORDS + 50; ++i) bytes += i == 0 ? R"(["a",1,"b"])" : R"(,["a",1,"b"])";
    const std::string whole = bytes + "]";
    StringSource source(whole);
    auto entries = read_verified_cache(source);
    ASSERT_TRUE(entries) << entries.error();
    // Of the 50 extra records only one is kept; the other 49 are still parsed and checked, then
    // dropped.
    EXPECT_EQ(entries->size(), MAX_CACHE_RECORDS + 1);
    EXPECT_EQ(entries->back(), (Entry{"a", 1, "b"}));

    const std::string spoiled = bytes + R"(,["a",-1,"b"]])";
    StringSource spoiled_source(spoiled);
    auto refused = read_verified_cache(spoiled_source);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "invalid value: integer `-1`, expected u64 at line 1 column " + std::to_string(spoiled.size() - 6));
}

TEST(SerializeEntryList, WritesTheCompactArray) {
    // serialize_entry_list appends to out, so the leading "x" remains.
    std::string out = "x";
    serialize_entry_list(kEntries, out);
    EXPECT_EQ(out, "x" + kEntriesText);
    std::string empty;
    serialize_entry_list({}, empty);
    EXPECT_EQ(empty, "[]");
}

// ---- the file ----

class VerifiedCacheFileTest : public ::testing::Test {
protected:
    VerifiedCacheFileTest() : game(scratch / "game"), cache(game / kVerifiedCacheName) { fs::create_directories(game); }

    // Counts everything in the game folder. A result of 1 shows that no temporary file was left
    // beside the cache.
    std::size_t entries_in_game_folder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(game), fs::directory_iterator()));
    }

    testing::ScratchFolder scratch;
    fs::path game;
    fs::path cache;
};

TEST_F(VerifiedCacheFileTest, WritesTheCompactArrayHiddenAndReadsItBack) {
    ASSERT_TRUE(write_verified_cache(game, kEntries));
    EXPECT_EQ(read_file(cache), kEntriesText);
    EXPECT_EQ(stored_attributes(cache), "0x2");
    // The cache is the only thing in the game folder after a write.
    EXPECT_EQ(entries_in_game_folder(), 1u);

    auto loaded = load_verified_cache(game);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, kEntries);

    // A second write replaces the first as a whole.
    ASSERT_TRUE(write_verified_cache(game, std::vector<Entry>{}));
    EXPECT_EQ(read_file(cache), "[]");
    EXPECT_EQ(stored_attributes(cache), "0x2");
}

TEST_F(VerifiedCacheFileTest, LoadsNothingWhenTheCacheIsMissingOrInTheWay) {
    // Unlike the journal, a missing cache or a missing game folder makes the load fail.
    EXPECT_FALSE(load_verified_cache(game));
    EXPECT_FALSE(load_verified_cache(scratch / "not-yet"));

    write_file(scratch / "elsewhere.bak", kEntriesText);
    const std::string blocked = path_blocked_text(kVerifiedCacheName);
    struct Case {
        const char* name;
        void (*make)(const fs::path& cache, const fs::path& scratch);
        std::string text;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& c, const fs::path&) { fs::create_directory(c); }, blocked},
        {"link to a good cache",
         [](const fs::path& c, const fs::path& s) { fs::create_symlink(s / "elsewhere.bak", c); }, blocked},
        {"FIFO", [](const fs::path& c, const fs::path&) { ASSERT_EQ(::mkfifo(c.c_str(), 0644), 0); },
         kNotRegularFileText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(cache, scratch.path());
        auto loaded = load_verified_cache(game);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), c.text);

        auto written = write_verified_cache(game, kEntries);
        // For the FIFO only the load is checked; the write's outcome is left open.
        if (c.text == blocked) {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error(), blocked);
        }
        // The link target keeps its bytes, so no write went through the link.
        EXPECT_EQ(read_file(scratch / "elsewhere.bak"), kEntriesText);
        fs::remove(cache);
    }
}

TEST_F(VerifiedCacheFileTest, AnOpenErrorMeansNoCache) {
    write_file(cache, kEntriesText);
    InjectedFaults faults;
    faults.fail(FileOp::OpenRead, kVerifiedCacheName, EACCES);
    auto loaded = load_verified_cache(game, &faults);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), os_error(EACCES));
}

TEST_F(VerifiedCacheFileTest, ReadsAFileOfExactlyTheLimitAndIgnoresOneByteMore) {
    {
        std::ofstream out(cache, std::ios::binary);
        out << kEntriesText;
        const std::string spaces(1 << 20, ' ');
        std::uint64_t left = MAX_JSON_BYTES - kEntriesText.size();
        while (left > 0) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, spaces.size()));
            out.write(spaces.data(), static_cast<std::streamsize>(piece));
            left -= piece;
        }
    }
    ASSERT_EQ(fs::file_size(cache), MAX_JSON_BYTES);
    auto at_limit = load_verified_cache(game);
    ASSERT_TRUE(at_limit) << at_limit.error();
    EXPECT_EQ(*at_limit, kEntries);

    {
        // One more space puts the file one byte over the limit, and the load then fails.
        std::ofstream out(cache, std::ios::binary | std::ios::app);
        out << ' ';
    }
    EXPECT_FALSE(load_verified_cache(game));
}

TEST_F(VerifiedCacheFileTest, AMalformedCacheIsNoCache) {
    for (std::string content :
         {std::string("[]\n[]"), kEntriesText.substr(1), std::string("\xef\xbb\xbf[]"), std::string()}) {
        SCOPED_TRACE(content);
        write_file(cache, content);
        EXPECT_FALSE(load_verified_cache(game));
    }
}

TEST_F(VerifiedCacheFileTest, AFailedWriteLeavesTheOldCacheAndNoTemporaryFile) {
    struct Case {
        FileOp op;
        std::string_view name;
        int code;
        std::string text;
    };
    const Case cases[] = {
        {FileOp::CreateTemp, kVerifiedCacheName, ENOSPC, os_error(ENOSPC)},
        {FileOp::Write, kAnyTempFile, ENOSPC, os_error(ENOSPC)},
        {FileOp::Sync, kAnyTempFile, EIO, os_error(EIO)},
        {FileOp::Move, kVerifiedCacheName, EACCES, std::string(kPersistFailedPrefix) + os_error(EACCES)},
    };
    // The cache starts as "[]" and must still be "[]" after every failed write.
    write_file(cache, "[]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InjectedFaults faults;
        faults.fail(c.op, c.name, c.code);
        auto written = write_verified_cache(game, kEntries, &faults);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), c.text);
        EXPECT_EQ(read_file(cache), "[]");
        // The cache alone in the folder shows that the temporary file was removed after each
        // failure.
        EXPECT_EQ(entries_in_game_folder(), 1u);
    }
}

TEST_F(VerifiedCacheFileTest, WritingIntoAMissingGameFolderFailsWithoutCreatingIt) {
    auto written = write_verified_cache(scratch / "not-yet", kEntries);
    ASSERT_FALSE(written);
    // The write reports the system's ENOENT text and does not create the game folder.
    EXPECT_EQ(written.error(), os_error(ENOENT));
    EXPECT_FALSE(exists_no_follow(scratch / "not-yet"));
}

}  // namespace
}  // namespace zelvora
