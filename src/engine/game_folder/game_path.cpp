#include "engine/game_folder/game_path.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/files/file_access.hpp"
#include "platform/files/file_metadata.hpp"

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

}  // namespace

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
    auto blocked = [&] { return fail(std::string(kPathBlockedText) + std::string(relative)); };

    std::vector<std::string> folders = split_at_slashes(relative);
    std::filesystem::path joined = folder;
    for (const std::string& piece : folders) {
        // ".." would step out of the folder that the descriptors are anchored at.
        if (piece == "..") return blocked();
        joined /= piece;
    }
    std::string leaf = std::move(folders.back());
    folders.pop_back();

    // Set below: the folder part as written, and the index of the first piece to walk.
    std::string_view folder_text;
    std::size_t first = 0;
    auto answer = [&](UniqueFd base, std::size_t first_missing) {
        if (cache && first == 0 && base && first_missing == folders.size()) {
            // Every folder on the way exists and was opened without following a link: remember
            // the last one for the next path there.
            const int copy = ::fcntl(base.get(), F_DUPFD_CLOEXEC, 0);
            if (copy >= 0) {
                cache->game_folder_ = folder;
                cache->folder_ = std::string(folder_text);
                cache->descriptor_ = UniqueFd(copy);
            }
        }
        std::vector<std::string> missing(folders.begin() + static_cast<std::ptrdiff_t>(first_missing), folders.end());
        return GamePath(std::move(joined), AnchoredPath(std::move(base), std::move(missing), std::move(leaf), faults));
    };

    // The folder part as written; a cached descriptor serves only the very same text.
    const std::size_t last_slash = relative.rfind('/');
    folder_text = last_slash == std::string_view::npos ? std::string_view() : relative.substr(0, last_slash);
    UniqueFd dir;
    if (cache && cache->descriptor_ && cache->folder_ == folder_text && cache->game_folder_ == folder) {
        const int copy = ::fcntl(cache->descriptor_.get(), F_DUPFD_CLOEXEC, 0);
        if (copy < 0) return fail(IoError::from_errno(errno).description());
        dir = UniqueFd(copy);
        first = folders.size();
    } else {
        auto root = open_game_folder(folder);
        if (!root) return fail(std::move(root).error());
        if (!root->valid()) return answer(UniqueFd(), 0);
        dir = std::move(*root);
    }

    for (std::size_t index = first; index <= folders.size(); ++index) {
        const bool last = index == folders.size();
        const std::string& piece = last ? leaf : folders[index];
        if (piece.empty()) {
            // An empty piece names the folder reached so far, which is a folder.
            if (last) return blocked();
            continue;
        }
        int fault = faults ? faults->inject(FileOp::Metadata, piece) : 0;
        auto found = fault ? Result<FileKind, IoError>(fail(IoError::from_errno(fault))) : kind_at(dir.get(), piece);
        if (!found) {
            if (found.error().kind() == IoErrorKind::NotFound) return answer(std::move(dir), index);
            return fail(found.error().description());
        }
        const FileKind kind = *found;
        if (kind == FileKind::SymbolicLink) return blocked();
        if (!last && kind != FileKind::Directory) return blocked();
        if (last && kind == FileKind::Directory) return blocked();
        if (last) break;

        auto next = open_folder_at(dir.get(), piece);
        if (!next) {
            // Changed since it was read: gone, or a link or a file now.
            const int code = next.error().os_code();
            if (code == ENOENT) return answer(std::move(dir), index);
            if (code == ENOTDIR || code == ELOOP) return blocked();
            return fail(next.error().description());
        }
        dir = std::move(*next);
    }
    return answer(std::move(dir), folders.size());
}

}  // namespace zelvora
