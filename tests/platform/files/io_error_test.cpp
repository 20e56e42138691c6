/*
 * Checks how IoError sorts an errno value into a kind and what text a page shows for it through
 * io_run_error and page_text. Each errno case must keep its code as os_code. Its page text is
 * either the system's text ending in "(os error N)" or, for the InUseOrDenied class, the
 * ZELVORA_CLOSE_GAME text. A refused lock is built separately and joins that same class. An error
 * made without errno has code 0 and kind Other, and its own description is its page text.
 */
#include "platform/files/io_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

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
        // Each failing expectation then names the errno of the case it came from.
        SCOPED_TRACE(c.code);
        IoError error = IoError::from_errno(c.code);
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.os_code(), c.code);
        // from_errno never yields a refused lock, not even for EWOULDBLOCK, whose text a refused
        // lock shares.
        EXPECT_FALSE(error.is_lock_refused());
        EXPECT_EQ(page_text(io_run_error(error)), c.message);
    }
}

TEST(IoErrorMessage, RefusedLockIsTheInUseClassAndRecognisable) {
    IoError refused = IoError::lock_refused();
    EXPECT_TRUE(refused.is_lock_refused());
    EXPECT_EQ(refused.kind(), IoErrorKind::InUseOrDenied);
    EXPECT_EQ(page_text(io_run_error(refused)), "ZELVORA_CLOSE_GAME");
    // The description reads like plain EWOULDBLOCK, yet the kind is InUseOrDenied, while plain
    // EWOULDBLOCK above is Other.
    EXPECT_EQ(refused.description(), "Resource temporarily unavailable (os error 11)");
}

TEST(IoErrorMessage, ErrorWithoutErrnoIsItsText) {
    IoError error = IoError::not_regular_file();
    EXPECT_EQ(error.os_code(), 0);
    EXPECT_EQ(error.kind(), IoErrorKind::Other);
    EXPECT_EQ(error.description(), "Not a regular file");
    EXPECT_EQ(page_text(io_run_error(error)), "Not a regular file");
}

}  // namespace
}  // namespace zelvora
