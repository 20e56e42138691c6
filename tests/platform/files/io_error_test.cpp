#include "platform/files/io_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/files/file_attributes.hpp"

namespace zelvora {
namespace {

TEST(IoErrorMessage, ClassifiesErrnoByMeaningNeverByWindowsNumber) {
    struct Case {
        int code;
        IoErrorKind kind;
        const char* message;
    };
    const Case cases[] = {
        {ENOENT, IoErrorKind::NotFound, "No such file or directory (os error 2)"},
        {ENOTDIR, IoErrorKind::NotFound, "Not a directory (os error 20)"},
        {EACCES, IoErrorKind::InUseOrDenied, "ZELVORA_CLOSE_GAME"},
        {EPERM, IoErrorKind::InUseOrDenied, "ZELVORA_CLOSE_GAME"},
        {EBUSY, IoErrorKind::InUseOrDenied, "ZELVORA_CLOSE_GAME"},
        {ETXTBSY, IoErrorKind::InUseOrDenied, "ZELVORA_CLOSE_GAME"},
        {EEXIST, IoErrorKind::AlreadyExists, "File exists (os error 17)"},
        {ENOSPC, IoErrorKind::Other, "No space left on device (os error 28)"},
        // 5, 32 and 33 are Windows' access, sharing and lock violations but mean other things here.
        {EIO, IoErrorKind::Other, "Input/output error (os error 5)"},
        {EPIPE, IoErrorKind::Other, "Broken pipe (os error 32)"},
        {EDOM, IoErrorKind::Other, "Numerical argument out of domain (os error 33)"},
        {EWOULDBLOCK, IoErrorKind::Other, "Resource temporarily unavailable (os error 11)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        IoError error = IoError::from_errno(c.code);
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.os_code(), c.code);
        EXPECT_FALSE(error.is_lock_refused());
        EXPECT_EQ(page_text(io_run_error(error)), c.message);
    }
}

TEST(IoErrorMessage, RefusedLockIsTheInUseClassAndRecognisable) {
    IoError refused = IoError::lock_refused();
    EXPECT_TRUE(refused.is_lock_refused());
    EXPECT_EQ(refused.kind(), IoErrorKind::InUseOrDenied);
    EXPECT_EQ(page_text(io_run_error(refused)), "ZELVORA_CLOSE_GAME");
    EXPECT_EQ(refused.description(), "Resource temporarily unavailable (os error 11)");
}

TEST(IoErrorMessage, ErrorWithoutErrnoIsItsText) {
    IoError error = IoError::not_regular_file();
    EXPECT_EQ(error.os_code(), 0);
    EXPECT_EQ(error.kind(), IoErrorKind::Other);
    EXPECT_EQ(error.description(), "Not a regular file");
    EXPECT_EQ(page_text(io_run_error(error)), "Not a regular file");
}

TEST(FileAttributes, HidingDropsReparseNormalDirectoryAndKeepsTheRest) {
    struct Case {
        std::uint32_t before, after;
    };
    const Case cases[] = {
        {0x0, 0x2},   {0x1, 0x3},     {0x2, 0x2},   {0x20, 0x22}, {0x21, 0x23},
        {0x80, 0x2},  {0x10, 0x2},    {0x400, 0x2}, {0x492, 0x2}, {0x2000, 0x2002},
        {0xFFFFFFFF, 0xFFFFFB6F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(with_hidden_attribute(c.before), c.after);
    }
}

TEST(FileAttributes, StoredTextReadsHexAndIgnoresDataAfterANul) {
    struct Case {
        std::string_view text;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"0x2", 0x2},
        {"0X23", 0x23},
        {"0x0002", 0x2},
        {std::string_view("0x20\0\x03\x00binary", 12), 0x20},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"2", std::nullopt},
        {"0x2g", std::nullopt},
        {"0x-2", std::nullopt},
        {"0x100000000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(parse_dos_attributes(c.text), c.value);
    }
    EXPECT_EQ(format_dos_attributes(0x2), "0x2");
    EXPECT_EQ(format_dos_attributes(0x23), "0x23");
    EXPECT_EQ(format_dos_attributes(0xFFFFFB6F), "0xfffffb6f");
}

}  // namespace
}  // namespace zelvora
