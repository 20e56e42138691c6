#pragma once
// "game-folder.json" remembers the chosen game folder between runs. Its whole content is one
// JSON string holding the folder's absolute path (UTF-8, JSON escapes, nothing before or after
// it). Start-up reads it strictly: anything else, or a path that is not absolute, counts as no
// remembered folder, silently, and the file is left as it is.

#include "common/result/result.hpp"
#include "platform/files/file_faults.hpp"
#include "platform/files/temp_file.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kGameFolderFileName = "game-folder.json";
inline constexpr std::string_view kInvalidUtf8PathText = "path contains invalid UTF-8 characters";

// The decoded string of the file: whitespace (space, tab, line feed, carriage return), one JSON
// string, whitespace, the end. Nothing for a file that cannot be opened or read, a byte order
// mark, any other value, a malformed string or anything after it.
std::optional<std::string> read_game_folder_file(const std::filesystem::path& file);

// What the writer puts into the file for `folder`: the path as one JSON string and nothing else.
// A path that is not well-formed UTF-8 is refused with kInvalidUtf8PathText.
Result<std::string> game_folder_file_content(const std::filesystem::path& folder);

// Replaces `file` with the content for `folder`: written into a new temporary file beside it
// (".tmp" and six random characters), flushed to stable storage, then moved over `file`. Fails
// with kInvalidUtf8PathText, the system's text when the temporary file cannot be made or
// written, or kPersistFailedPrefix and the system's text when the move fails; `file` is then as
// it was and no temporary file is left.
Status<> write_game_folder_file(const std::filesystem::path& file, const std::filesystem::path& folder,
                                const FileFaults* faults = nullptr);

// Windows' rule: a prefix and, after a drive prefix, a root. Prefixes are a drive letter (A-Z,
// a-z) and a colon; a share "\\server\share" with both names non-empty; a device "\\.\";
// a verbatim "\\?\" (backslashes only; it covers "\\?\C:" and "\\?\UNC\"). Slash and backslash
// are both separators elsewhere. "C:\Games" and "\\server\share\L2" are absolute; "C:Games",
// "\Games", "Games" and "" are not.
bool is_absolute_windows_path(std::string_view path);

// This platform's rule: the path begins at the root "/".
bool is_absolute_linux_path(std::string_view path);

// `text` as a folder path when it is absolute by this platform's rule, else nothing. A text with
// a NUL byte is dropped too: the system would cut the path there and name another folder.
std::optional<std::filesystem::path> keep_if_absolute(std::string text);

}  // namespace zelvora
