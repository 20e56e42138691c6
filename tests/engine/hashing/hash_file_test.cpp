/*
 * Tests that a file matches a candidate list when one candidate has both its size and its SHA-256
 * hex digest. The size is compared first, and a mismatch there means nothing is read. The fixture
 * resolves a relative path under its scratch folder and passes resolution errors straight through.
 * A single FileMatcher is checked through a GameFileOpener in both opening modes and through
 * resolved paths, and the two must agree. A missing file is simply no match, a pending stop
 * cancels only a read that would happen, and a folder swapped in is an error.
 */
#include "engine/hashing/hash_file.hpp"

#include "engine/hashing/sha256.hpp"
#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace zelvora {
namespace {

using testing::ScratchFolder;
using testing::write_file;

// Describes the content exactly: the given path, its byte count and its hex digest.
Entry entry_for(std::string path, std::string_view content) {
    return Entry{std::move(path), content.size(), sha256_hex(content)};
}

class HashFile : public ::testing::Test {
protected:
    // Returns the resolution error text unchanged, and otherwise whatever hash_file answers for
    // the candidates.
    Result<bool> match(std::string_view relative, std::vector<Entry> candidates, std::stop_token stop = {}) {
        auto path = resolve_in_game_folder(folder.path(), relative);
        if (!path) return fail(path.error());
        return hash_file(*path, candidates, stop);
    }

    ScratchFolder folder;
};

TEST_F(HashFile, MatchesBySizeThenDigest) {
    // Larger than one read, so the digest spans several buffers.
    const std::string content(HASH_CHUNK_BYTES * 2 + 17, 'x');
    write_file(folder / "data/file.bin", content);
    std::string same_size = content;
    // Same size, but the last byte differs, in the final partial read.
    same_size.back() = 'y';

    struct Case {
        const char* name;
        std::vector<Entry> candidates;
        bool expected;
    };
    // Size and digest must belong to the same candidate. The last case has the right digest with a
    // wrong size and does not match.
    const Case cases[] = {
        {"equal", {entry_for("data/file.bin", content)}, true},
        {"same size, other content", {entry_for("data/file.bin", same_size)}, false},
        {"other size", {entry_for("data/file.bin", content + "z")}, false},
        {"second candidate matches", {entry_for("a", "other"), entry_for("b", content)}, true},
        {"right digest, wrong size", {Entry{"c", content.size() + 1, sha256_hex(content)}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = match("data/file.bin", c.candidates);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, c.expected);
    }
}

// One matcher for many files, as the check uses it: sizes around the read size, each file read
// into the buffer that the one before it left behind.
TEST_F(HashFile, OneMatcherServesFilesOfEverySizeAroundTheReadSize) {
    // Sizes sit around the read size, and a small file follows large ones, so leftover buffer
    // contents from earlier reads would change a digest.
    const std::size_t sizes[] = {0,
                                 1,
                                 3000,
                                 HASH_CHUNK_BYTES - 1,
                                 HASH_CHUNK_BYTES,
                                 HASH_CHUNK_BYTES + 1,
                                 2 * HASH_CHUNK_BYTES,
                                 5,
                                 2 * HASH_CHUNK_BYTES + 3};
    FileMatcher matcher;
    for (PathOpening opening : {PathOpening::OneCall, PathOpening::Walk}) {
        GameFileOpener files(folder.path(), nullptr, opening);
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            SCOPED_TRACE(std::to_string(sizes[i]) + (opening == PathOpening::OneCall ? " one call" : " walk"));
            std::string content(sizes[i], '\0');
            // The pattern shifts with the index, so consecutive files of equal length differ.
            for (std::size_t b = 0; b < content.size(); ++b) content[b] = static_cast<char>('a' + (b * 7 + i) % 26);
            const std::string path = "data/" + std::to_string(i) + ".bin";
            write_file(folder / path, content);
            std::string other = content;
            // Flipping the lowest bit of the first byte changes the digest. Empty content cannot
            // be altered, so for size 0 "differs" equals "equal" and is expected to match.
            if (!other.empty()) other.front() ^= 1;

            const std::vector<Entry> equal{entry_for(path, content)};
            const std::vector<Entry> differs{entry_for(path, other)};
            for (auto* result : {&equal, &differs}) {
                // Opening through the opener and hashing a resolved path must give the same
                // answer.
                auto opened = matcher.matches(files, path, *result, {});
                ASSERT_TRUE(opened) << opened.error();
                auto walked = resolve_in_game_folder(folder.path(), path);
                ASSERT_TRUE(walked) << walked.error();
                auto direct = matcher.matches(*walked, *result, {});
                ASSERT_TRUE(direct) << direct.error();
                const bool expected = result == &equal || content.empty();
                EXPECT_EQ(*opened, expected);
                EXPECT_EQ(*direct, expected);
            }
        }
    }
}

TEST_F(HashFile, MissingFileIsNoMatch) {
    // A missing file is a successful result of false, not an error.
    auto result = match("data/absent.bin", {entry_for("data/absent.bin", "x")});
    ASSERT_TRUE(result) << result.error();
    EXPECT_FALSE(*result);
}

// With the stop already requested, a file is only read when its size fits a candidate.
TEST_F(HashFile, StopIsTestedBeforeReadingAndSizeMismatchReadsNothing) {
    write_file(folder / "f", "content");
    std::stop_source stop;
    stop.request_stop();

    // 7 bytes against 14 means the size rules the candidate out, so the file is never read and the
    // pending stop never matters.
    auto not_read = match("f", {entry_for("f", "longer content")}, stop.get_token());
    ASSERT_TRUE(not_read) << not_read.error();
    EXPECT_FALSE(*not_read);

    // The size fits, so hashing would need a read, and the requested stop turns it into the
    // cancelled error.
    auto stopped = match("f", {entry_for("f", "content")}, stop.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), "ZELVORA_CANCELLED");
}

// A folder swapped in after the path was resolved is refused with the plain file error.
TEST_F(HashFile, SwappedFolderIsAnError) {
    write_file(folder / "f", "content");
    auto path = resolve_in_game_folder(folder.path(), "f");
    ASSERT_TRUE(path) << path.error();
    // The file is replaced by a folder after resolving, so hashing fails with an error instead of
    // reporting no match.
    std::filesystem::remove(folder / "f");
    std::filesystem::create_directory(folder / "f");
    auto result = hash_file(*path, std::vector<Entry>{entry_for("f", "content")}, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Not a regular file");
}

}  // namespace
}  // namespace zelvora
