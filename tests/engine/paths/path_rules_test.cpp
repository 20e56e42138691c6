/*
 * Table tests of the two path predicates, is_valid_catalogue_path and is_protected_path. Each
 * table of PathCase rows goes through expect_all, which runs one predicate on every row and traces
 * the path and its byte count on failure. The catalogue rows cover empty, "." and ".." components,
 * leading slashes, trailing dots or spaces, a length limit in UTF-8 bytes, forbidden characters,
 * ill-formed UTF-8 and device stems. The protected rows cover whole names, folder prefixes and
 * file endings, compared with ASCII case folding.
 */
#include "engine/paths/path_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zelvora {
namespace {

struct PathCase {
    std::string path;
    bool expected;
};

// Builds long paths with exact byte counts for the length and position tests.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Takes the predicate as a function pointer so that one helper serves both predicates. The trace
// gives the byte count because multibyte paths are shorter in characters.
void expect_all(const std::vector<PathCase>& cases, bool (*test)(std::string_view)) {
    for (const auto& c : cases) {
        SCOPED_TRACE("path \"" + c.path + "\" (" + std::to_string(c.path.size()) + " bytes)");
        EXPECT_EQ(test(c.path), c.expected);
    }
}

TEST(CataloguePath, AcceptsOnlyRelativeNamesThatStayInside) {
    // Dots inside a name, a leading space and names starting with a dot are ordinary. Any empty,
    // "." or ".." component, a leading or trailing slash, or "C:/x" makes the path invalid.
    expect_all({{"system/l2.exe", true},
                {"a", true},
                {" a", true},
                {".hidden", true},
                {"dir/.hidden/x", true},
                {"a..b", true},
                {"Мова/файл.dat", true},
                {"", false},
                {"/a", false},
                {"a/", false},
                {"a//b", false},
                {"./a", false},
                {"a/./b", false},
                {"a/../b", false},
                {"..", false},
                {"C:/x", false},
                {"//server/share", false}},
               is_valid_catalogue_path);
}

TEST(CataloguePath, RefusesNamesWindowsWouldShorten) {
    // A trailing dot or space fails in a folder name as well as in the last component, and "..."
    // fails too.
    expect_all({{"...", false}, {"a.", false}, {"a ", false}, {"dir./x", false}, {"dir /x", false}},
               is_valid_catalogue_path);
}

TEST(CataloguePath, CountsLengthInUtf8Bytes) {
    // Each ж takes two UTF-8 bytes, so 360 of them make 720 bytes, exactly
    // MAX_CATALOGUE_PATH_BYTES.
    const std::string cyrillic_360 = repeat("ж", 360);
    EXPECT_EQ(cyrillic_360.size(), MAX_CATALOGUE_PATH_BYTES);
    // Slashes count toward the limit: "ab/" 239 times plus "abc" is 717 + 3 = 720 bytes and
    // passes. 719 a's plus one ж make 721 bytes and fail.
    expect_all({{repeat("a", 720), true},
                {repeat("a", 721), false},
                {repeat("ab/", 239) + "abc", true},
                {cyrillic_360, true},
                {repeat("ж", 361), false},
                {repeat("a", 719) + "ж", false}},
               is_valid_catalogue_path);
}

TEST(CataloguePath, RefusesForbiddenCharacters) {
    // Laid out by hand: byte strings are split where a hex escape must end.
    // clang-format off
    expect_all({{"a:b", false},
                {"a|b", false},
                {"a*b", false},
                {"a?b", false},
                {"a<b", false},
                {"a>b", false},
                {"a\\b", false},
                {"a\"b", false},
                {std::string("a\0b", 3), false},
                {"a\tb", false},
                {"a\x1f" "b", false},
                {"a\x7f" "b", false},
                {"a\u0080b", false},
                {"a\u0085b", false},
                {"a\u009fb", false},
                {"a\u00a0b", true},
                {"a\u00a1b", true},
                {"a\u2028b", true}},
               is_valid_catalogue_path);
    // clang-format on
}

TEST(CataloguePath, RefusesIllFormedUtf8) {
    // Laid out by hand: byte strings are split where a hex escape must end.
    // clang-format off
    expect_all({{"a\xC2", false},
                {"a\xC2" "b", false},
                {"a\xC0\xAF", false},       // overlong "/"
                {"a\xED\xA0\x80", false},   // surrogate
                {"a\xF4\x90\x80\x80", false},  // above U+10FFFF
                {"a\xFF", false}},
               is_valid_catalogue_path);
    // clang-format on
}

TEST(CataloguePath, RefusesDeviceStems) {
    // The stem before the first dot of any component is compared without case, so con.x.y and a
    // folder named aux fail, while a.con and conf pass. COM and LPT fail with a single digit such
    // as 1 or 2, or a superscript one, two or three. com0, com10, a superscript four or two
    // superscripts pass.
    expect_all({{"con", false},
                {"CON", false},
                {"Nul.txt", false},
                {"nul.tar.gz", false},
                {"x/aux/y", false},
                {"a.b/con.txt", false},
                {"con.x.y/z", false},
                {"a.b/conf.txt", true},
                {"a.con/b", true},
                {"prn", false},
                {"com1", false},
                {"com1.txt", false},
                {"COM1.log", false},
                {"Lpt2", false},
                {"COM\u00b9", false},
                {"lpt\u00b3.dat", false},
                {"com\u00b2", false},
                {"conf", true},
                {"con_", true},
                {".con", true},
                {"com0", true},
                {"com10", true},
                {"comx", true},
                {"com\u2074", true},
                {"com\u00b9\u00b9", true},
                {"lpt", true},
                {"xcom1", true}},
               is_valid_catalogue_path);
}

// Long paths are judged many bytes at a time: every byte must still be seen wherever it stands.
// A valid folder before a path, or a valid component after it, never changes the verdict.
TEST(CataloguePath, VerdictsHoldAtEveryPositionOfALongPath) {
    const std::vector<PathCase> cases = {
        {"a", true},
        {"a..b", true},
        {".hidden", true},
        {"\u00e9\u00a0x", true},
        {"a b", true},
        {"a~!#$%&'()+,;=@[]^`{}b", true},
        {"", false},
        {"a//b", false},
        {"..", false},
        {".", false},
        {"a.", false},
        {"a ", false},
        {"con", false},
        {"Lpt\u00b9.x", false},
        {"a:b", false},
        {"a|b", false},
        {"a*b", false},
        {"a?b", false},
        {"a<b", false},
        {"a>b", false},
        {"a\\b", false},
        {"a\"b", false},
        {std::string("a\0b", 3), false},
        {"a\x1f", false},
        {"a\tb", false},
        {"a\x7f", false},
        {"a\u0085", false},
        {"a\xC2", false},
        {"a\xFF", false},
        {"a\xED\xA0\x80", false},
    };
    for (const PathCase& c : cases) {
        // Fillers of 1 to 40 bytes shift each row to 40 different offsets: before it, after it and
        // on both sides.
        for (std::size_t length = 1; length <= 40; ++length) {
            const std::string filler(length, 'p');
            SCOPED_TRACE("\"" + c.path + "\" with " + std::to_string(length) + " bytes around it");
            EXPECT_EQ(is_valid_catalogue_path(filler + "/" + c.path), c.expected);
            EXPECT_EQ(is_valid_catalogue_path(c.path + "/" + filler), c.expected);
            EXPECT_EQ(is_valid_catalogue_path(filler + "/" + c.path + "/" + filler), c.expected);
        }
    }
    // One byte inside a long component, at every position.
    const std::vector<PathCase> bytes = {
        {":", false},
        {"|", false},
        {"*", false},
        {"?", false},
        {"<", false},
        {">", false},
        {"\\", false},
        {"\"", false},
        {std::string(1, '\0'), false},
        {"\x01", false},
        {"\x1f", false},
        {"\x7f", false},
        {"\u0080", false},
        {"\u009f", false},
        {"\xC3", false},
        {"\x80", false},
        {"!", true},
        {" ", true},
        {"~", true},
        {".", true},
        {"\u00e9", true},
        {"\u00a0", true},
        {"\xF0\x9F\x98\x80", true},
    };
    for (const PathCase& b : bytes) {
        for (std::size_t at = 0; at <= 40; ++at) {
            // at q's come before the byte and 41 - at after it, so a one-byte row makes a 42-byte
            // path. At 0 the byte leads the path; at 40 one q follows it.
            const std::string path = std::string(at, 'q') + b.path + std::string(41 - at, 'q');
            SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(b.path[0])) + " at " + std::to_string(at));
            EXPECT_EQ(is_valid_catalogue_path(path), b.expected);
        }
    }
}

TEST(ProtectedPath, MatchesWholePathsIgnoringAsciiCase) {
    // Whole names match in any ASCII case, but only in their own place: launcher.exe inside
    // system/ and L2Accounts.ini at the top level are not protected.
    expect_all({{"ZELVORAL2ACCOUNTS.INI", true},
                {"System/L2Accounts.ini", true},
                {"system/zelvoral2accounts.ini", true},
                {".zelvora-managed-v1.jsonl", true},
                {".ZELVORA-VERIFIED-V1.BAK", true},
                {"zelvora-updater.exe", true},
                {"Launcher.EXE", true},
                {"system/launcher.exe", false},
                {"L2Accounts.ini", false},
                {"system/l2.exe", false},
                {"", false}},
               is_protected_path);
}

TEST(ProtectedPath, MatchesPrefixesAndSuffixes) {
    // Screenshot folders match only as the first component, and a file named screenshot.png does
    // not. Endings such as .log, .dmp, .bak, .tmp and .lock match in any ASCII case, but not with
    // more letters after them, nor ".tmp" at the start of a name.
    expect_all({{"Screenshots/x.png", true},
                {"screenshot/a/b.bmp", true},
                {"screenshot.png", false},
                {"system/screenshots/x.png", false},
                {"logs/a.LOG", true},
                {"game.Log", true},
                {"debug.dmp", true},
                {"old.bak", true},
                {"a.tmp", true},
                {"x.lock", true},
                {".zelvora-update.lock", true},
                {".tmpAb12Cd", false},
                {"a.logx", false},
                {"log", false},
                // Only A to Z fold: the Kelvin sign is not a "k".
                {"x.loc\u212a", false}},
               is_protected_path);
}

}  // namespace
}  // namespace zelvora
