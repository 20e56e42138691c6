/*
 * Keeps the remembered game folder in a file that holds one JSON string, and decides whether a
 * path read from it is absolute. Reading opens the file without blocking and gives its descriptor
 * to a streaming JSON reader, which must find one string and then the end. Writing turns the
 * folder into JSON with game_folder_file_content, puts it in a temporary file beside the target,
 * syncs that file and moves it over the target. is_absolute_windows_path uses next_component to
 * split "\\server\share". keep_if_absolute applies the Linux rule before a decoded text becomes a
 * folder.
 */
#include "app/state/game_folder_file.hpp"

#include "common/json/json_reader.hpp"
#include "common/json/json_text.hpp"
#include "common/text/utf8.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/fd_byte_source.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/temp_file.hpp"
#include "platform/files/unique_fd.hpp"

#include <fcntl.h>

namespace zelvora {
namespace {

// The file holds one path; a small buffer is plenty.
constexpr std::size_t kReadBufferBytes = 4096;

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The name up to the next separator of either kind; `rest` is what follows that separator.
std::string_view next_component(std::string_view text, std::string_view& rest) {
    // Example: for "srv\share\x", end stops at 3, rest becomes "share\x" and "srv" is returned.
    // With no separator the whole text is returned and rest is empty.
    std::size_t end = 0;
    while (end < text.size() && !is_separator(text[end])) ++end;
    // substr(end + 1) runs only when end points at a separator, so it never starts past the end of
    // the text.
    rest = end < text.size() ? text.substr(end + 1) : std::string_view();
    return text.substr(0, end);
}

}  // namespace

std::optional<std::string> read_game_folder_file(const std::filesystem::path& file) {
    // Non-blocking, so a FIFO put in the file's place reads as empty instead of stalling start-up.
    auto fd = open_path(file, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // A file that cannot be opened counts the same as bad content: no remembered folder.
    if (!fd) return std::nullopt;
    FdByteSource source(fd->get());
    JsonReader reader(source, JsonStreamSettings{.buffer_size = kReadBufferBytes});
    std::string path;
    // If either call fails, nothing is returned, so a partly decoded string never leaves this
    // function.
    if (!reader.read_string(path) || !reader.finish()) return std::nullopt;
    return path;
}

Result<std::string> game_folder_file_content(const std::filesystem::path& folder) {
    const std::string& text = folder.native();
    // The file is UTF-8 JSON, so the native bytes are checked before they are escaped.
    if (!is_valid_utf8(text)) return fail(std::string(kInvalidUtf8PathText));
    std::string content;
    // The extra two bytes are for the quotes. Escapes can still make the string grow past this.
    content.reserve(text.size() + 2);
    append_json_string(content, text);
    return content;
}

Status<> write_game_folder_file(const std::filesystem::path& file, const std::filesystem::path& folder,
                                const FileFaults* faults) {
    auto content = game_folder_file_content(folder);
    if (!content) return fail(std::move(content).error());
    auto target = AnchoredPath::from_path(file, faults);
    if (!target) return fail(target.error().description());
    auto temp = TempFile::create_beside(*target);
    if (!temp) return fail(temp.error().description());
    // The temporary file removes itself on every failure below.
    if (auto written = temp->write_all(*content); !written) return fail(written.error().description());
    if (auto flushed = temp->sync(); !flushed) return fail(flushed.error().description());
    // persist takes the temporary file by rvalue, and Replace lets the move overwrite an existing
    // file.
    auto moved = std::move(*temp).persist(*target, MoveMode::Replace);
    // The prefix tells a failed move apart from a failed write or sync.
    if (!moved) return fail(std::string(kPersistFailedPrefix) + moved.error().description());
    return done;
}

bool is_absolute_windows_path(std::string_view path) {
    // Two leading separators of either kind start the verbatim, device and share forms.
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        // This is a literal match, so the verbatim form counts only when spelled with backslashes.
        if (path.starts_with(R"(\\?\)")) return true;                                  // verbatim
        if (path.size() >= 4 && path[2] == '.' && is_separator(path[3])) return true;  // device
        std::string_view after_server;
        // Example: "\\server\share\L2" gives server "server" and share "share", so it is absolute.
        // "\\server" gives an empty share and "\\\share" gives an empty server, so both are
        // refused.
        const std::string_view server = next_component(path.substr(2), after_server);
        std::string_view after_share;
        const std::string_view share = next_component(after_server, after_share);
        return !server.empty() && !share.empty();
    }
    // "C:\Games" passes. "C:Games" fails the separator check and "\Games" fails the letter check.
    return path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && is_separator(path[2]);
}

bool is_absolute_linux_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::optional<std::filesystem::path> keep_if_absolute(std::string text) {
    if (!is_absolute_linux_path(text) || text.find('\0') != std::string::npos) return std::nullopt;
    return std::filesystem::path(std::move(text));
}

}  // namespace zelvora
