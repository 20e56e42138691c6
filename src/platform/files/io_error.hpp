#pragma once
// A failed file operation, classified once here so that no caller ever compares a raw errno.

#include "common/result/sentinels.hpp"

#include <string>

namespace zelvora {

enum class IoErrorKind {
    NotFound,       // ENOENT, ENOTDIR
    InUseOrDenied,  // EACCES, EPERM, EBUSY, ETXTBSY, or a lock that another holder keeps
    AlreadyExists,  // EEXIST
    Other,
};

class IoError {
public:
    // An operating-system error, classified by its errno.
    static IoError from_errno(int code);
    // flock refused because another open file holds the lock.
    static IoError lock_refused();
    // A folder, link, FIFO, socket or device where a regular file must be.
    static IoError not_regular_file();
    // An error without an errno, described by its text.
    static IoError with_text(std::string text, IoErrorKind kind = IoErrorKind::Other);

    IoErrorKind kind() const { return kind_; }
    // The errno, 0 when the error has none.
    int os_code() const { return os_code_; }
    bool is_lock_refused() const { return lock_refused_; }

    // strerror text + " (os error N)" for an operating-system error, else the error's text.
    std::string description() const;

private:
    IoError(IoErrorKind kind, int os_code, std::string text, bool lock_refused)
        : kind_(kind), os_code_(os_code), text_(std::move(text)), lock_refused_(lock_refused) {}

    IoErrorKind kind_;
    int os_code_;
    std::string text_;
    bool lock_refused_;
};

inline constexpr const char* kNotRegularFileText = "Not a regular file";

// The failure a command meets: a file in use or access denied means the game must be closed,
// anything else ends it with the error's description.
RunError io_run_error(const IoError& error);

}  // namespace zelvora
