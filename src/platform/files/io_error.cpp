/*
 * Builds IoError values from an errno, a lock refusal or plain text, classifying each errno once
 * into a kind, and maps a failure to the RunError a command reports.
 */
#include "platform/files/io_error.hpp"

#include <cerrno>
#include <cstring>

namespace zelvora {

namespace {

IoErrorKind classify(int code) {
    switch (code) {
        // Any errno not listed here, such as ENOSPC, falls to Other.
        case ENOENT:
        case ENOTDIR: return IoErrorKind::NotFound;
        case EACCES:
        case EPERM:
        case EBUSY:
        case ETXTBSY: return IoErrorKind::InUseOrDenied;
        case EEXIST: return IoErrorKind::AlreadyExists;
        default: return IoErrorKind::Other;
    }
}

}  // namespace

IoError IoError::from_errno(int code) { return IoError(classify(code), code, {}, false); }

IoError IoError::lock_refused() { return IoError(IoErrorKind::InUseOrDenied, EWOULDBLOCK, {}, true); }

IoError IoError::not_regular_file() { return with_text(kNotRegularFileText); }

IoError IoError::with_text(std::string text, IoErrorKind kind) { return IoError(kind, 0, std::move(text), false); }

std::string IoError::description() const {
    // Only text errors carry os_code 0, so only they return the bare text.
    if (os_code_ == 0) return text_;
    char buffer[256];
    // GNU strerror_r: thread-safe, may return a static string instead of filling the buffer.
    const char* text = strerror_r(os_code_, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(os_code_) + ")";
}

RunError io_run_error(const IoError& error) {
    // A lock refusal is InUseOrDenied too, so it also reports the game as running.
    if (error.kind() == IoErrorKind::InUseOrDenied) return RunError::game_running();
    return RunError::fatal(error.description());
}

}  // namespace zelvora
