// Reading the client's language from its settings files.

#include "engine/client_files/client_language.hpp"

#include "engine/game_folder/game_path.hpp"
#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::InjectedFaults;
using testing::write_file;

// Checks how the client's language is found: settings bytes are decoded to UTF-8, scanned for the
// first language key of the [client] section, and the value is mapped to an index where ru is 0,
// en is 1 and uk is 2, with 0 also the answer when nothing decides. The text tests call
// client_language_from_bytes and its helpers directly. The folder tests run detect_client_language
// on a scratch game folder, which reads the first existing settings file up to
// MAX_CLIENT_INI_BYTES and reports blocked paths, failed opens and non-regular files as errors.
std::string utf16_bytes(std::u16string_view text, bool little_endian, bool marker = true) {
    std::string bytes;
    // The marker is FF FE for little-endian and FE FF for big-endian; passing marker=false leaves
    // it out, so a test can show that unmarked UTF-16 is read as UTF-8.
    if (marker) bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        // Each code unit is split by hand, so lone surrogates can be written too. For U+042F, low
        // is 0x2F and high is 0x04: little-endian pushes 2F then 04, big-endian 04 then 2F.
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes.push_back(little_endian ? low : high);
        bytes.push_back(little_endian ? high : low);
    }
    return bytes;
}

// ---- the text of a settings file ----

TEST(ClientLanguageText, FindsTheFirstLanguageKeyOfTheClientSection) {
    // bytes is a std::string rather than a string_view because UTF-16 input from utf16_bytes
    // carries NUL bytes, which a view built from a C string would cut off.
    struct Case {
        std::string_view name;
        std::string bytes;
        ClientLanguage expected;
    };
    // The first language key inside [client] decides even when its value is unknown, so "english"
    // gives 0 although en follows. A later [client] header opens the section again. The value is
    // stripped of white space, of a comment after ';' or '#', and of outer quotes before it is
    // compared.
    const Case cases[] = {
        {"empty file", "", 0},
        {"plain", "[client]\nlanguage=en\n", 1},
        {"CRLF, last line without LF", "[client]\r\nlanguage=uk", 2},
        {"key and section in any ASCII case", "[ClIeNt]\r\nLANGUAGE=Uk\r\n", 2},
        {"value ru", "[client]\nlanguage=ru\n", 0},
        {"unknown value ends the scan", "[client]\nlanguage=english\nlanguage=en\n", 0},
        {"a second key never counts", "[client]\nlanguage=uk\nlanguage=en\n", 2},
        {"key in an earlier section is ignored", "[game]\nlanguage=uk\n[client]\nlanguage=en\n", 1},
        {"key only in another section", "[game]\nlanguage=uk\n", 0},
        {"key before any section", "language=uk\n[client]\n", 0},
        {"client section without the key", "[client]\nwidth=800\n", 0},
        {"another header ends the section", "[client]\n[video]\nlanguage=en\n", 0},
        {"client section met twice", "[client]\n[video]\nlanguage=en\n[CLIENT]\nlanguage=uk\n", 2},
        {"spaces inside the brackets", "[ client ]\nlanguage=en\n", 0},
        {"comment behind the header", "[client] ;main\nlanguage=en\n", 0},
        {"lines without '=' are skipped", "[client]\nlanguage\n\n; language=uk\nlanguage=en\n", 1},
        {"split at the first '='", "[client]\nlanguage==en\n", 0},
        {"key with a space inside", "[client]\nlang uage=en\n", 0},
        {"comment after '#'", "[client]\nlanguage=en#note\n", 1},
        {"comment after ';'", "[client]\nlanguage = en ; note\n", 1},
        {"value is only a comment", "[client]\nlanguage=;en\n", 0},
        {"empty value", "[client]\nlanguage=\n", 0},
        {"quotes in any mix", "[client]\nlanguage=\"'en'\"\"\n", 1},
        {"only quotes and spaces", "[client]\nlanguage=' \" '\n", 0},
        {"spaces inside quotes stay", "[client]\nlanguage=' en '\n", 0},
        {"a lone CR is no line break", "[client]\rlanguage=en\n", 0},
        // White_Space at both ends: ideographic space, no-break space, em space, next line.
        {"Unicode white space trimmed", "\u00A0[client]\u3000\n\u3000language\u00A0=\u2003en\u0085\n", 1},
        {"zero-width space is no white space", "[client]\nlanguage=\u200Ben\n", 0},
        {"one byte-order mark", "\xEF\xBB\xBF[client]\nlanguage=en\n", 1},
        {"several byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[client]\nlanguage=uk\n", 2},
        {"a mark after other text stays", "\xEF\xBB\xBF \xEF\xBB\xBF[client]\nlanguage=en\n", 0},
        {"ill-formed bytes elsewhere", "\xC3(\xFF\n[client]\n\x80\xE0\x80=1\nlanguage=en\n", 1},
        {"ill-formed byte in the value", "[client]\nlanguage=en\xC3\n", 0},
        {"ill-formed byte in the header", "[client\xFF]\nlanguage=en\n", 0},
        {"UTF-16 LE with marker", utf16_bytes(u"[client]\r\n  Language = 'UK' ; comment\r\n", true), 2},
        {"UTF-16 BE with marker", utf16_bytes(u"[Client]\r\nlanguage=en\r\n", false), 1},
        {"UTF-16: a further U+FEFF is text", utf16_bytes(u"\uFEFF[client]\nlanguage=en", true), 0},
        {"UTF-16: unpaired surrogates elsewhere", utf16_bytes(u"\xD800\n[client]\n\xDC00=\nlanguage=uk", true), 2},
        {"UTF-16: last odd byte dropped", utf16_bytes(u"[client]\nlanguage=en", true) + "X", 1},
        {"UTF-16 without marker is read as UTF-8", utf16_bytes(u"[client]\nlanguage=en", true, false), 0},
    };
    for (const Case& c : cases) {
        // All cases run inside one test, so the trace names the failing case.
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(client_language_from_bytes(c.bytes), c.expected);
    }
}

// UTF-8 errors follow the rule of one U+FFFD per maximal ill-formed subpart. C0 AF gives two
// because C0 never starts a valid sequence, while E2 82 is a valid prefix that is cut short and
// gives only one.
TEST(ClientLanguageText, DecodesEachEncodingToUtf8) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string_view text;
    };
    // Laid out by hand: byte strings are split where a hex escape must end.
    // clang-format off
    const Case cases[] = {
        {"UTF-8 as it is", "a\xD0\xAF\xF0\x9F\x98\x80", "a\xD0\xAF\xF0\x9F\x98\x80"},
        {"leading marks removed", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        // One U+FFFD per maximal ill-formed subpart.
        {"lone continuation bytes", "\x80\x80", "\uFFFD\uFFFD"},
        {"truncated sequence, then ASCII", "\xE2\x82" "a", "\uFFFD" "a"},
        {"overlong form", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut at the end", "a\xF0\x9F\x98", "a\uFFFD"},
        {"UTF-16 LE", utf16_bytes(u"\u042F\uFEFF", true), "\u042F\uFEFF"},
        {"UTF-16 BE with a pair", utf16_bytes(u"a\U0001F600", false), "a\U0001F600"},
        {"UTF-16 reversed pair", utf16_bytes(u"\xDC00\xD800", true), "\uFFFD\uFFFD"},
        {"UTF-16 marker alone", "\xFF\xFE", ""},
        {"one marker byte is UTF-8", "\xFF", "\uFFFD"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // Only leading marks are removed. A U+FEFF later in the text survives in both UTF-8 and
        // UTF-16, as the "leading marks removed" and "UTF-16 LE" cases show.
        EXPECT_EQ(decode_settings_text(c.bytes), c.text);
    }
}

TEST(ClientLanguageText, SmallRulesOfTheValue) {
    // The match ignores ASCII case but needs exactly the two letters: "ukr", "u" and " uk" with
    // its leading space all give nullopt.
    EXPECT_EQ(language_index("ru"), 0u);
    EXPECT_EQ(language_index("EN"), 1u);
    EXPECT_EQ(language_index("Uk"), 2u);
    for (std::string_view unknown : {"", "u", "ukr", " uk", "de"}) {
        SCOPED_TRACE(std::string(unknown));
        EXPECT_EQ(language_index(unknown), std::nullopt);
    }

    // Any run of ' and " is stripped from both ends, not matched pairs: '"'en"' becomes en. A
    // quote inside the text stays, and a value made only of quotes becomes empty.
    EXPECT_EQ(trim_quotes("'\"'en\"'"), "en");
    EXPECT_EQ(trim_quotes("e'n"), "e'n");
    EXPECT_EQ(trim_quotes("'\"'"), "");
    EXPECT_EQ(trim_quotes(""), "");

    // Unicode White_Space such as U+3000, U+00A0 and U+2028 is trimmed like ASCII space. U+200B is
    // not White_Space and stays, and the space between a and b is untouched.
    EXPECT_EQ(trim_white_space("\t\u3000\u00A0 a b\r\n\u2028"), "a b");
    EXPECT_EQ(trim_white_space("\u200Ba\u200B"), "\u200Ba\u200B");
    EXPECT_EQ(trim_white_space(" \u3000 "), "");

    // Bytes pair into units and a trailing odd byte is dropped. 01 02 03 04 05 read little-endian
    // gives 0x0201 and 0x0403, big-endian gives 0x0102 and 0x0304, and 05 is lost either way.
    EXPECT_EQ(decode_utf16_units("\x01\x02\x03\x04\x05", true), (std::u16string{u'\u0201', u'\u0403'}));
    EXPECT_EQ(decode_utf16_units("\x01\x02\x03\x04\x05", false), (std::u16string{u'\u0102', u'\u0304'}));
    // A single byte makes no unit at all.
    EXPECT_EQ(decode_utf16_units("\x01", true), u"");
}

// ---- the settings files of a game folder ----

class ClientLanguageFolderTest : public ::testing::Test {
protected:
    // scratch is declared before game, so it is built first and game can be derived from it.
    // Creating game/system up front lets write() place files there.
    ClientLanguageFolderTest() : game(scratch / "game") { fs::create_directories(game / "system"); }

    void write(std::string_view relative, std::string_view content) { write_file(game / relative, content); }

    testing::ScratchFolder scratch;
    fs::path game;
};

TEST_F(ClientLanguageFolderTest, WithoutSettingsFilesTheAnswerIsRussian) {
    // Neither a game folder without settings files nor a folder that does not exist is an error;
    // both give 0.
    EXPECT_EQ(detect_client_language(game).value(), 0u);
    EXPECT_EQ(detect_client_language(scratch / "missing").value(), 0u);
}

// The cases show the search order: system/L2Client.ini, then ZelvoraL2Client.ini in the root, then
// system/ZelvoraL2Client.ini. The first file that exists is the only one read, even when it is
// empty or lacks the key.
TEST_F(ClientLanguageFolderTest, ReadsOnlyTheFirstSettingsFileThatExists) {
    struct Case {
        std::string_view name;
        std::vector<std::pair<std::string_view, std::string_view>> files;
        ClientLanguage expected;
    };
    const Case cases[] = {
        {"current file", {{"system/L2Client.ini", "[client]\nlanguage=en"}}, 1},
        {"root file of earlier installations", {{"ZelvoraL2Client.ini", "[client]\nlanguage=uk"}}, 2},
        {"system file of earlier installations", {{"system/ZelvoraL2Client.ini", "[client]\nlanguage=en"}}, 1},
        {"root file before the system one",
         {{"ZelvoraL2Client.ini", "[client]\nlanguage=uk"}, {"system/ZelvoraL2Client.ini", "[client]\nlanguage=en"}},
         2},
        {"the first file decides even without a key",
         {{"system/L2Client.ini", "[client]\n"}, {"ZelvoraL2Client.ini", "[client]\nlanguage=en"}},
         0},
        {"an empty first file decides",
         {{"system/L2Client.ini", ""}, {"ZelvoraL2Client.ini", "[client]\nlanguage=en"}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // Each case gets its own folder, so files from an earlier case cannot change the answer.
        testing::ScratchFolder folder;
        for (const auto& [relative, content] : c.files) write_file(folder / relative, content);
        auto language = detect_client_language(folder.path());
        // A result without a value stops the case here and prints the error, so the value is never
        // read.
        ASSERT_TRUE(language) << language.error();
        EXPECT_EQ(*language, c.expected);
    }
}

TEST_F(ClientLanguageFolderTest, IgnoresWhatLiesBeyondTheReadLimit) {
    // The language line ends exactly at the limit: seen. One byte more of padding: its last
    // byte is cut off and the value no longer names a language.
    const std::string head = "[client]\n;";
    // The padding follows ';', so it forms one long comment line and never parses as a key.
    const std::string line = "\nlanguage=en";
    for (std::size_t extra : {0u, 1u}) {
        SCOPED_TRACE(extra);
        // With extra 0 the file is exactly MAX_CLIENT_INI_BYTES long and ends on "en". With extra
        // 1 the final n lies past the limit, the value read is "e", and that names no language.
        std::string content = head + std::string(MAX_CLIENT_INI_BYTES - head.size() - line.size() + extra, 'x') + line;
        write("system/L2Client.ini", content);
        EXPECT_EQ(detect_client_language(game).value(), extra == 0 ? 1u : 0u);
    }

    // A whole section past the limit is not seen either.
    write("system/L2Client.ini", std::string(MAX_CLIENT_INI_BYTES, ';') + "\n[client]\nlanguage=uk\n");
    // The ';' run fills the whole limit, so the [client] header is never reached and the answer
    // falls back to 0.
    EXPECT_EQ(detect_client_language(game).value(), 0u);
}

TEST_F(ClientLanguageFolderTest, RefusesASettingsNameBlockedByAFolderOrALink) {
    const std::string blocked = path_blocked_text("system/L2Client.ini");
    // The root file holds en and the outside file holds uk, so a fallback past the blocked name,
    // or a followed link, would show up as a value instead of the error.
    write("ZelvoraL2Client.ini", "[client]\nlanguage=en");
    write_file(scratch / "elsewhere.ini", "[client]\nlanguage=uk");

    // A folder standing where the current settings file belongs blocks detection instead of being
    // skipped.
    fs::create_directory(game / "system/L2Client.ini");
    EXPECT_EQ(detect_client_language(game).error(), blocked);
    fs::remove(game / "system/L2Client.ini");

    fs::create_symlink(scratch / "elsewhere.ini", game / "system/L2Client.ini");
    EXPECT_EQ(detect_client_language(game).error(), blocked);
    fs::remove(game / "system/L2Client.ini");

    fs::remove(game / "system");
    // A link on the way, with system itself replaced by a link, blocks the file as well, and the
    // error still names system/L2Client.ini.
    fs::create_directory_symlink(scratch.path(), game / "system");
    EXPECT_EQ(detect_client_language(game).error(), blocked);

    fs::create_directory_symlink(game, scratch / "game-link");
    // A game folder reached through a link is refused as a whole with kInvalidGameFolderText, not
    // with a per-file message.
    EXPECT_EQ(detect_client_language(scratch / "game-link").error(), kInvalidGameFolderText);
}

TEST_F(ClientLanguageFolderTest, AFileThatCannotBeOpenedEndsTheDetection) {
    write("system/L2Client.ini", "[client]\nlanguage=uk");
    write("ZelvoraL2Client.ini", "[client]\nlanguage=en");

    InjectedFaults denied;
    denied.fail(FileOp::OpenRead, "L2Client.ini", EACCES);
    // A permission error on open ends detection with the OS message, and the root file holding en
    // is never used.
    EXPECT_EQ(detect_client_language(game, &denied).error(), "Permission denied (os error 13)");

    InjectedFaults vanished;
    vanished.fail(FileOp::OpenRead, "L2Client.ini", ENOENT);
    // ENOENT at open counts as an absent file, so the search moves on to the root file and yields
    // 1.
    EXPECT_EQ(detect_client_language(game, &vanished).value(), 1u);

    // A FIFO is refused without waiting for a writer.
    fs::remove(game / "system/L2Client.ini");
    // The assertion stops the test if the FIFO could not be made, since the check below would then
    // test nothing.
    ASSERT_EQ(::mkfifo((game / "system/L2Client.ini").c_str(), 0600), 0);
    // The FIFO gives kNotRegularFileText instead of a fallback to the root file.
    EXPECT_EQ(detect_client_language(game).error(), kNotRegularFileText);
}

}  // namespace
}  // namespace zelvora
