// The remembered game folder: the strict reader, the writer's format, and which paths count as
// absolute by Windows' rule and by this platform's.

#include "app/state/game_folder_file.hpp"

#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>

namespace zelvora {
namespace {

using namespace std::string_literals;
using testing::ScratchFolder;
using testing::write_file;

// The file sits in its own subfolder of a fresh scratch folder for each test. `scratch` is
// declared before `file` because the initializer of `file` uses it.
class GameFolderFileTest : public ::testing::Test {
protected:
    // Writes the exact bytes and reads them back through the real reader, so each case tests the
    // whole file, not just a parsed string.
    std::optional<std::string> read_content(std::string_view content) {
        write_file(file, content);
        return read_game_folder_file(file);
    }

    ScratchFolder scratch;
    std::filesystem::path file = scratch / "com.zelvora.updater/game-folder.json";
};

// Only space, tab, CR and LF may surround the one JSON string. Escapes are decoded, including "\/"
// and a surrogate pair joined into one four-byte UTF-8 character. The empty string is accepted as
// a value. Anything else makes the whole file count as no remembered folder.
TEST_F(GameFolderFileTest, ReadsOneJsonStringAndNothingElse) {
    struct Case {
        std::string content;
        std::optional<std::string> path;
    };
    // The last case needs the "s" literal so the trailing NUL stays in the std::string instead of
    // ending a C string.
    const Case cases[] = {
        {R"("/games/l2")", "/games/l2"},
        {"\"/games/l2\"\n", "/games/l2"},
        {" \t\r\n\"/games/l2\"\r\n\t ", "/games/l2"},
        {R"("\\\\?\\C:\\Games\\L2")", R"(\\?\C:\Games\L2)"},
        {R"("/games/\"l2\"\/x")", R"(/games/"l2"/x)"},
        {R"("/\u0406\u0433\u0440\u0438")", "/Ігри"},
        {R"("/\ud83c\udfae")", "/\xF0\x9F\x8E\xAE"},
        {"\"/Ігри\"", "/Ігри"},
        {R"("")", ""},
        // Refused: the whole file is no remembered folder.
        {"\xEF\xBB\xBF\"/games/l2\"", std::nullopt},  // byte order mark
        {R"("/games/l2",)", std::nullopt},
        {R"("/games/l2" "/other")", std::nullopt},
        {R"("/games/l2"x)", std::nullopt},
        {"\"/games/l2\"\v", std::nullopt},  // only four whitespace characters
        {"42", std::nullopt},
        {"null", std::nullopt},
        {R"(["/games/l2"])", std::nullopt},
        {R"({"path":"/games/l2"})", std::nullopt},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {R"("/games/l2)", std::nullopt},
        {R"("/games\q")", std::nullopt},
        {R"("/\ud83c")", std::nullopt},     // lone surrogate
        {"\"/games\nl2\"", std::nullopt},   // raw control character
        {"\"/games/\xFF\"", std::nullopt},  // not UTF-8
        {"\"/games/l2\"\0"s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(read_content(c.content), c.path);
    }
}

// Each of the 3000 repeats is 9 bytes (four two-byte letters and a backslash), so the path is
// 27001 bytes. The content doubles every backslash to 30001 bytes, making escapes and multibyte
// characters fall across buffer refills.
TEST_F(GameFolderFileTest, ReadsAPathLongerThanTheReadBuffer) {
    std::string long_path = "/";
    for (int i = 0; i < 3000; ++i) long_path += "Ігри\\";  // escapes and two-byte characters across refills
    std::string content;
    // Only backslashes need escaping here, since the path holds no quotes or control characters.
    for (char c : long_path) {
        if (c == '\\')
            content += "\\\\";
        else
            content += c;
    }
    EXPECT_EQ(read_content("\"" + content + "\"\n"), long_path);
}

// Three ways the file cannot be read: it is absent, it is a directory, or it is a FIFO. Each one
// gives no remembered folder rather than an error.
TEST_F(GameFolderFileTest, AFileThatCannotBeReadIsNoRememberedFolder) {
    EXPECT_EQ(read_game_folder_file(file), std::nullopt);  // missing

    std::filesystem::create_directories(file);  // opens, then every read fails
    EXPECT_EQ(read_game_folder_file(file), std::nullopt);
    std::filesystem::remove(file);

    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);  // no writer: must not wait for one
    EXPECT_EQ(read_game_folder_file(file), std::nullopt);
}

// The paths include a quote, a backslash, a tab, control byte 0x01 and a four-byte emoji, so the
// writer's escaping must match what the strict reader accepts.
TEST_F(GameFolderFileTest, WhatTheWriterPutsInTheFileReadsBack) {
    const std::string paths[] = {"/games/l2", "/home/гравець/Lineage II", "/a\"b\\c\td\x01", "/😀"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto content = game_folder_file_content(path);
        ASSERT_TRUE(content.ok());
        EXPECT_EQ(content->front(), '"');
        EXPECT_EQ(content->back(), '"');  // no byte order mark, no line end
        EXPECT_EQ(read_content(*content), path);
    }
    // A quote and a backslash are written as two-character escapes.
    EXPECT_EQ(*game_folder_file_content("/a\"b\\c"), R"("/a\"b\\c")");

    // 0xC3 starts a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the writer
    // refuses rather than writing a file the reader would reject.
    auto refused = game_folder_file_content("/games/\xC3\x28");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "path contains invalid UTF-8 characters");
}

// Absolute means a drive letter followed by a colon and a separator, a UNC path with a non-empty
// server and a non-empty share, or a "\\?\" or "\\.\" prefix, even with nothing after it. Either
// slash counts as a separator. Drive-relative, root-relative, bare-server and empty-component
// forms are not absolute.
TEST(AbsolutePathTest, WindowsRule) {
    struct Case {
        std::string_view path;
        bool absolute;
    };
    const Case cases[] = {
        {R"(C:\Games\L2)", true},
        {"c:/games/l2", true},
        {R"(z:\)", true},
        {"C:/", true},
        {R"(\\server\share\L2)", true},
        {R"(\\server\share)", true},
        {"//server/share/L2", true},
        {R"(\\server/share)", true},
        {R"(\\?\C:\Games\L2)", true},
        {R"(\\?\UNC\server\share\L2)", true},
        {R"(\\?\Volume{0b1c}\Games)", true},
        {R"(\\?\)", true},
        {R"(\\.\COM1)", true},
        {"//./pipe/x", true},
        {"//?/C:/Games", true},  // not verbatim with slashes, but a share named "?" with "C:"
        {R"(C:Games)", false},
        {"C:", false},
        {R"(\Games)", false},
        {"/Games", false},
        {"Games", false},
        {"", false},
        {R"(\\)", false},
        {R"(\\server)", false},
        {R"(\\server\)", false},
        {R"(\\server\\share)", false},
        {R"(\\\share)", false},
        {R"(1:\Games)", false},
        {"\xC3\x84:\\Games", false},  // a drive is an ASCII letter
        {R"(CD:\Games)", false},
        {R"(:\Games)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(is_absolute_windows_path(c.path), c.absolute);
    }
}

// On this platform, absolute means starting with "/". keep_if_absolute also drops a path
// containing a NUL. What it keeps is byte-for-byte the input, so "//games" is not normalized.
TEST(AbsolutePathTest, LinuxRuleAndWhatStartUpKeeps) {
    struct Case {
        std::string path;
        bool absolute;
        bool kept;
    };
    const Case cases[] = {
        {"/games/l2", true, true},
        {"/", true, true},
        {"//games", true, true},
        {"/games/missing/folder", true, true},  // need not exist
        {"games/l2", false, false},
        {"./games", false, false},
        {"", false, false},
        {R"(C:\Games\L2)", false, false},
        {R"(\\?\C:\Games)", false, false},
        {"/games\0/other"s, true, false},  // the system would stop at the NUL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_absolute_linux_path(c.path), c.absolute);
        const auto kept = keep_if_absolute(c.path);
        EXPECT_EQ(kept.has_value(), c.kept);
        if (kept) {
            EXPECT_EQ(kept->native(), c.path);
        }
    }
}

}  // namespace
}  // namespace zelvora
