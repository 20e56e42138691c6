#include "engine/game_folder/game_path.hpp"

#include "platform/files/file_access.hpp"
#include "platform/files/file_metadata.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace zelvora {

namespace {

std::vector<std::string> split_at_slashes(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = text.find('/', start);
        pieces.emplace_back(text.substr(start, slash - start));
        if (slash == std::string_view::npos) return pieces;
        start = slash + 1;
    }
}

Failure<std::string> blocked(std::string_view relative) { return fail(path_blocked_text(relative)); }

// A relative path taken apart: the folders on the way and the last component.
struct PathPieces {
    std::filesystem::path joined;  // the game folder joined with every piece
    std::vector<std::string> folders;
    std::string leaf;
    std::string_view folder_text;  // the folder part as written
};

Result<PathPieces, std::string> split_relative_path(const std::filesystem::path& folder, std::string_view relative) {
    PathPieces pieces;
    pieces.folders = split_at_slashes(relative);
    pieces.joined = folder;
    for (const std::string& piece : pieces.folders) {
        // ".." would step out of the folder that the descriptors are anchored at.
        if (piece == "..") return blocked(relative);
        pieces.joined /= piece;
    }
    pieces.leaf = std::move(pieces.folders.back());
    pieces.folders.pop_back();
    const std::size_t last_slash = relative.rfind('/');
    pieces.folder_text = last_slash == std::string_view::npos ? std::string_view() : relative.substr(0, last_slash);
    return pieces;
}

// The kind of `piece` in the folder, without following a link; a test may inject a failure.
Result<FileKind, IoError> piece_kind(const UniqueFd& dir, const std::string& piece, const FileFaults* faults) {
    const int fault = faults ? faults->inject(FileOp::Metadata, piece) : 0;
    if (fault) return fail(IoError::from_errno(fault));
    return kind_at(dir.get(), piece);
}

// Only folders lead on, and only a non-folder that is not a link ends the path.
bool blocks_path(FileKind kind, bool last) {
    if (kind == FileKind::SymbolicLink) return true;
    return last ? kind == FileKind::Directory : kind != FileKind::Directory;
}

// Where a walk stopped: the last folder reached and the index of the first folder that is missing
// (the number of folders when all of them exist).
struct WalkEnd {
    UniqueFd dir;
    std::size_t first_missing = 0;
};

// Walks down the folders from `first` on, one descriptor at a time, and checks the last
// component. The first missing component ends the walk: nothing below it exists either.
Result<WalkEnd, std::string> walk_folders(UniqueFd dir, std::size_t first, const PathPieces& pieces,
                                          std::string_view relative, const FileFaults* faults) {
    const std::vector<std::string>& folders = pieces.folders;
    for (std::size_t index = first; index <= folders.size(); ++index) {
        const bool last = index == folders.size();
        const std::string& piece = last ? pieces.leaf : folders[index];
        if (piece.empty()) {
            // An empty piece names the folder reached so far, which is a folder.
            if (last) return blocked(relative);
            continue;
        }
        auto found = piece_kind(dir, piece, faults);
        if (!found) {
            if (found.error().kind() == IoErrorKind::NotFound) return WalkEnd{std::move(dir), index};
            return fail(found.error().description());
        }
        if (blocks_path(*found, last)) return blocked(relative);
        if (last) break;

        auto next = open_folder_at(dir.get(), piece);
        if (!next) {
            // Changed since it was read: gone, or a link or a file now.
            const int code = next.error().os_code();
            if (code == ENOENT) return WalkEnd{std::move(dir), index};
            if (code == ENOTDIR || code == ELOOP) return blocked(relative);
            return fail(next.error().description());
        }
        dir = std::move(*next);
    }
    return WalkEnd{std::move(dir), folders.size()};
}

// The resolved path, anchored at `base` with the folders from `first_missing` on still to create.
GamePath anchored_game_path(PathPieces pieces, UniqueFd base, std::size_t first_missing, const FileFaults* faults) {
    std::vector<std::string> missing(pieces.folders.begin() + static_cast<std::ptrdiff_t>(first_missing),
                                     pieces.folders.end());
    return GamePath(std::move(pieces.joined),
                    AnchoredPath(std::move(base), std::move(missing), std::move(pieces.leaf), faults));
}

}  // namespace

std::string path_blocked_text(std::string_view relative) {
    return std::string(kPathBlockedText) + std::string(relative);
}

Result<UniqueFd, std::string> open_game_folder(const std::filesystem::path& folder) {
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();  // "link/" would follow the link
    struct stat info {};
    if (::lstat(text.c_str(), &info) != 0) {
        IoError error = IoError::from_errno(errno);
        if (error.kind() == IoErrorKind::NotFound) return UniqueFd();
        return fail(error.description());
    }
    if (!S_ISDIR(info.st_mode)) return fail(std::string(kInvalidGameFolderText));
    auto opened = open_path(text, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened) return std::move(*opened);
    const int code = opened.error().os_code();
    if (code == ENOENT) return UniqueFd();
    if (code == ENOTDIR || code == ELOOP) return fail(std::string(kInvalidGameFolderText));
    return fail(opened.error().description());
}

Result<GamePath, std::string> resolve_in_game_folder(const std::filesystem::path& folder, std::string_view relative,
                                                     const FileFaults* faults, ResolvedFolderCache* cache) {
    auto pieces = split_relative_path(folder, relative);
    if (!pieces) return fail(std::move(pieces).error());

    // A remembered descriptor of this very folder leaves nothing to walk; otherwise the walk
    // starts at the game folder.
    UniqueFd dir;
    if (cache) {
        auto reused = cache->copy_for(folder, pieces->folder_text);
        if (!reused) return fail(std::move(reused).error());
        dir = std::move(*reused);
    }
    const std::size_t first = dir ? pieces->folders.size() : 0;
    if (!dir) {
        auto root = open_game_folder(folder);
        if (!root) return fail(std::move(root).error());
        if (!root->valid()) return anchored_game_path(std::move(*pieces), UniqueFd(), 0, faults);
        dir = std::move(*root);
    }

    auto reached = walk_folders(std::move(dir), first, *pieces, relative, faults);
    if (!reached) return fail(std::move(reached).error());
    if (cache && first == 0 && reached->dir && reached->first_missing == pieces->folders.size()) {
        // Every folder on the way exists and was opened without following a link.
        cache->remember(folder, pieces->folder_text, reached->dir);
    }
    return anchored_game_path(std::move(*pieces), std::move(reached->dir), reached->first_missing, faults);
}

Result<UniqueFd, std::string> ResolvedFolderCache::copy_for(const std::filesystem::path& game_folder,
                                                            std::string_view folder) const {
    if (!descriptor_ || folder_ != folder || game_folder_ != game_folder) return UniqueFd();
    const int copy = ::fcntl(descriptor_.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return fail(IoError::from_errno(errno).description());
    return UniqueFd(copy);
}

void ResolvedFolderCache::remember(const std::filesystem::path& game_folder, std::string_view folder,
                                   const UniqueFd& descriptor) {
    const int copy = ::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return;
    game_folder_ = game_folder;
    folder_ = std::string(folder);
    descriptor_ = UniqueFd(copy);
}

}  // namespace zelvora
