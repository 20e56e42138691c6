#pragma once
// The two error texts that the page recognises byte for byte instead of showing them, and the
// error record that carries a failure's kind beside its text, so that control flow is decided by
// the kind and the texts are made in one place.

#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

namespace zelvora {

// The user stopped the operation.
inline constexpr std::string_view kCancelledText = "ZELVORA_CANCELLED";
// A game file is in use or a game process runs: the game must be closed first.
inline constexpr std::string_view kCloseGameText = "ZELVORA_CLOSE_GAME";

inline std::string cancelled_error() { return std::string(kCancelledText); }

// What a failure means for the operation that meets it.
enum class ErrorKind {
    Stopped,       // the user stopped the operation
    GameRunning,   // a game file is in use or a game runs: the game must be closed first
    SourceFailed,  // one download source failed; the next one may serve
    Fatal,         // anything else: the operation ends with the error's text
};

struct RunError {
    ErrorKind kind = ErrorKind::Fatal;
    std::string text;  // shown for SourceFailed and Fatal; the other kinds have texts of their own

    static RunError stopped() { return {ErrorKind::Stopped, {}}; }
    static RunError game_running() { return {ErrorKind::GameRunning, {}}; }
    static RunError source_failed(std::string text) { return {ErrorKind::SourceFailed, std::move(text)}; }
    static RunError fatal(std::string text) { return {ErrorKind::Fatal, std::move(text)}; }
};

// The failure of a step that reports a plain text: a stop made it when one was requested (the
// step then gave up because of it), otherwise it is of `kind` with the step's text.
inline RunError failure_of(const std::stop_token& stop, std::string text, ErrorKind kind = ErrorKind::Fatal) {
    if (stop.stop_requested()) return RunError::stopped();
    return RunError{kind, std::move(text)};
}

// The one text the page gets for a failure.
inline std::string page_text(const RunError& error) {
    switch (error.kind) {
        case ErrorKind::Stopped: return std::string(kCancelledText);
        case ErrorKind::GameRunning: return std::string(kCloseGameText);
        case ErrorKind::SourceFailed:
        case ErrorKind::Fatal: break;
    }
    return error.text;
}

}  // namespace zelvora
