#include "engine/catalogue/path_hash_set.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace zelvora {
namespace {

// Paths and what the set must make of them when `second` is added after `first`.
struct Pair {
    std::string first;
    std::string second;
    bool same;             // equal after lower-casing A to Z: the second insert is refused
    bool first_is_folder;  // first is a folder of second
};

TEST(PathHashSet, EqualityAndFoldersAfterLowerCasingAToZ) {
    const Pair pairs[] = {
        {"Data/a.txt", "data/A.TXT", true, false},
        {"abcdefgh", "ABCDEFGH", true, false},
        {"abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ", true, false},
        {"ABCDEFGH", "abcdefgh/x", false, true},
        {"abcdefg", "ABCDEFG/x", false, true},
        {"AbcdefghI", "aBCDEFGHi/x/y", false, true},
        {"a/B", "A/b/c", false, true},
        {"x/Sixteen_Bytes__", "X/sixteen_bytes__/file", false, true},
        {"a/bc", "a/b", false, false},
        {"a/b", "a/bc", false, false},
        {"ab", "a/b", false, false},
        {"a", "a/", false, true},
        {"", "/x", false, true},
        // Only A to Z fold: their neighbours and bytes above 0x7F stay apart.
        {"@", "`", false, false},
        {"[", "{", false, false},
        {"Z", "z", true, false},
        {"\xC1", "\xE1", false, false},
        {"\xD0\x94", "\xD0\xB4", false, false},
        {"a\xC1/b", "A\xC1/B", true, false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.first + " | " + p.second);
        PathHashSet set(4);
        ASSERT_TRUE(set.insert(p.first, set.hash(p.first)));
        EXPECT_EQ(set.contains(p.second, set.hash(p.second)), p.same);
        EXPECT_EQ(set.insert(p.second, set.hash(p.second)), !p.same);
        EXPECT_EQ(set.contains_folder_of(p.second), p.first_is_folder);
        EXPECT_FALSE(set.contains_folder_of(p.first));
    }
}

// Random paths whose letters change case: the hash never depends on the case of A to Z, and each
// folder of a path is found from the path, whatever the lengths of its components.
TEST(PathHashSet, FoldersAreFoundAtEveryComponentLength) {
    std::mt19937 rng(7);
    const std::string alphabet = "aAbBzZ09._-@[`{ \xC3\xA9";
    auto random_path = [&] {
        std::string path;
        const int components = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < components; ++c) {
            if (c) path += '/';
            const int length = 1 + static_cast<int>(rng() % 20);
            for (int i = 0; i < length; ++i) path += alphabet[rng() % alphabet.size()];
        }
        return path;
    };
    auto flip_case = [&](std::string text) {
        for (char& c : text) {
            if (rng() % 2 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
        }
        return text;
    };
    for (int round = 0; round < 2000; ++round) {
        const std::string path = random_path();
        SCOPED_TRACE(path);
        PathHashSet set(1);
        EXPECT_EQ(set.hash(path), set.hash(flip_case(path)));
        std::deque<std::string> folders;
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            folders.push_back(flip_case(path.substr(0, slash)));
        }
        EXPECT_FALSE(set.contains_folder_of(path));
        if (folders.empty()) continue;
        const std::string& folder = folders[rng() % folders.size()];
        ASSERT_TRUE(set.insert(folder, set.hash(folder)));
        EXPECT_TRUE(set.contains_folder_of(path));
        EXPECT_TRUE(set.contains_folder_of(flip_case(path)));
    }
}

TEST(PathHashSet, GrowsPastWhatWasAnnounced) {
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i) paths.push_back("folder/File_" + std::to_string(i));
    PathHashSet set(1);
    for (const std::string& p : paths) ASSERT_TRUE(set.insert(p, set.hash(p)));
    for (const std::string& p : paths) {
        EXPECT_TRUE(set.contains(p, set.hash(p)));
        EXPECT_FALSE(set.insert(p, set.hash(p)));
    }
    EXPECT_EQ(set.paths().size(), paths.size());
    EXPECT_EQ(set.paths().front(), paths.front());
}

}  // namespace
}  // namespace zelvora
