/*
 * Opens files through a fast path first and falls back to the walk of resolve_in_game_folder
 * whenever it cannot answer. The fast path keeps the game folder's descriptor, opened once, and
 * the descriptor of the most recent folder, so consecutive files in one folder cost one open each.
 * A failure showing that the one-call open is unavailable turns the fast path off for the rest of
 * the opener's life. A missing file gives an empty optional; other failures give text.
 */
#include "engine/game_folder/game_file_opener.hpp"

#include "platform/files/open_beneath.hpp"

#include <cerrno>

namespace zelvora {

namespace {

using Opened = Result<std::optional<OpenedFile>, std::string>;

// Plain names between single slashes. An empty piece, "." and ".." keep the walk's own reading.
bool has_plain_components(std::string_view relative) {
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = relative.find('/', start);
        const std::string_view piece = relative.substr(start, slash == std::string_view::npos ? slash : slash - start);
        // Empty pieces come from a leading, trailing or doubled slash, e.g. "a//b" splits into
        // "a", "", "b", so such paths are always walked.
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

GameFileOpener::GameFileOpener(std::filesystem::path folder, const FileFaults* faults, PathOpening opening)
    : folder_(std::move(folder)), faults_(faults), one_call_(opening == PathOpening::OneCall && faults == nullptr) {}

Opened GameFileOpener::open_for_reading(std::string_view relative) {
    if (one_call_) {
        // A nothing answer sends the path to the walk, which resolves it from the start.
        if (auto answer = open_in_one_call(relative)) return std::move(*answer);
    }
    return walk_and_open(relative);
}

Result<GamePath, std::string> GameFileOpener::resolve(std::string_view relative) {
    return resolve_in_game_folder(folder_, relative, faults_, &walked_);
}

std::optional<Opened> GameFileOpener::open_in_one_call(std::string_view relative) {
    if (!has_plain_components(relative)) return std::nullopt;
    const std::size_t last_slash = relative.rfind('/');
    const std::string_view folder_text =
        last_slash == std::string_view::npos ? std::string_view() : relative.substr(0, last_slash);
    const int folder = folder_descriptor(folder_text);
    if (folder == kWalkInstead) return std::nullopt;
    // A missing folder answers "does not exist" without walking.
    if (folder == kFolderMissing) return Opened(std::optional<OpenedFile>());

    auto file = open_beneath_for_reading(folder, std::string(relative.substr(last_slash + 1)));
    if (file) return Opened(std::optional<OpenedFile>(std::move(*file)));
    // The folder is one that was checked: a missing name in it is what the walk finds too.
    if (file.error().os_code() == ENOENT) return Opened(std::optional<OpenedFile>());
    // Other errors are left to the walk, so the reported text matches what resolving gives.
    note_failure(file.error());
    return std::nullopt;
}

int GameFileOpener::folder_descriptor(std::string_view folder_text) {
    if (!root_opened_) {
        // Set before the attempt so a failed open is not retried; root_ then stays invalid and
        // every later path is walked.
        root_opened_ = true;
        // A missing or refused game folder leaves no descriptor: the walk answers for it.
        if (auto root = open_game_folder(folder_)) root_ = std::move(*root);
    }
    if (!root_) return kWalkInstead;
    if (folder_text.empty()) return root_.get();
    // Only the last folder is kept: paths alternating between two folders reopen one each time.
    if (folder_fd_ && folder_text == folder_text_) return folder_fd_.get();

    auto opened = open_folder_beneath(root_.get(), std::string(folder_text));
    if (!opened) {
        // Every component before the missing one was a folder and no link: nothing below exists.
        if (opened.error().os_code() == ENOENT) return kFolderMissing;
        note_failure(opened.error());
        return kWalkInstead;
    }
    // Replaces, and so closes, the previous folder's descriptor.
    folder_fd_ = std::move(*opened);
    folder_text_ = std::string(folder_text);
    return folder_fd_.get();
}

Opened GameFileOpener::walk_and_open(std::string_view relative) {
    auto path = resolve(relative);
    if (!path) return fail(std::move(path).error());
    auto file = open_sized_for_reading(path->location());
    if (file) return std::optional<OpenedFile>(std::move(*file));
    if (file.error().kind() == IoErrorKind::NotFound) return std::optional<OpenedFile>();
    return fail(file.error().description());
}

void GameFileOpener::note_failure(const IoError& error) {
    // Only this kind of failure disables the fast path; any other error leaves it on for later
    // files.
    if (one_call_open_unavailable(error)) one_call_ = false;
}

}  // namespace zelvora
