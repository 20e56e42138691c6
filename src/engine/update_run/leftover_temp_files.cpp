#include "engine/update_run/leftover_temp_files.hpp"

#include "engine/client_files/settings_files.hpp"
#include "engine/game_folder/game_path.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/temp_file.hpp"
#include "platform/files/unique_fd.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {
namespace {

// How many of the folders on the way to the folder reached last keep their descriptors for the
// next one: the deepest ones, which the next folder in order mostly shares. A catalogue of deep
// paths then holds few descriptors at a time.
constexpr std::size_t kKeptLevels = 8;
static_assert(kKeptLevels >= 1, "the folder reached last is the one to sweep");

// The folder part of a relative path ("" for the root).
std::string_view parent_of(std::string_view relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

// The folders a run may have written into, each once and sorted, so that folders sharing their
// first components come one after another: the root (journal, cache, settings copies),
// "system" when the settings may be migrated, and the folder of every file of the catalogue and
// of every needed item (a temporary file is always made beside its target). Views into `check`.
std::vector<std::string_view> folders_to_sweep(const CheckResult& check) {
    std::vector<std::string_view> folders{std::string_view()};
    if (catalogue_lists_client_ini(check.manifest.files)) folders.push_back(parent_of(kClientIniPath));
    // The files of one folder mostly come together: a repeat of the last folder is not kept.
    auto add_parent = [&](std::string_view relative) {
        const std::string_view parent = parent_of(relative);
        if (parent != folders.back()) folders.push_back(parent);
    };
    for (const Entry& file : check.manifest.files) add_parent(file.path);
    for (const NeededItem& item : check.needed_items) add_parent(item.target.path);
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

// The components of a relative folder path, none for the root.
std::vector<std::string_view> pieces_of(std::string_view relative) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; !relative.empty();) {
        const std::size_t slash = relative.find('/', start);
        pieces.push_back(relative.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return pieces;
}

// Reaches folders below the game folder one folder at a time through descriptors that never
// follow a link, each from the deepest folder it shares with the one reached before when that
// one's descriptor is still kept, from the game folder otherwise.
class FolderWalk {
public:
    FolderWalk(UniqueFd root, const FileFaults* faults) : root_(std::move(root)), faults_(faults) {}

    // A descriptor of the folder `relative` ("" for the root), good until the next call; none
    // when it is missing, is not a folder, is reached only through a link or cannot be opened.
    std::optional<int> reach(std::string_view relative) {
        const std::vector<std::string_view> pieces = pieces_of(relative);
        std::size_t shared = 0;
        while (shared < path_.size() && shared < pieces.size() && path_[shared].name == pieces[shared]) ++shared;
        path_.erase(path_.begin() + static_cast<std::ptrdiff_t>(shared), path_.end());
        if (!path_.empty() && !path_.back().fd.valid()) path_.clear();

        for (std::size_t index = path_.size(); index < pieces.size(); ++index) {
            const std::string piece(pieces[index]);
            // ".." would leave the game folder; the catalogue never names it, the walk never takes it.
            if (piece == "..") return std::nullopt;
            if (faults_ && faults_->inject(FileOp::Metadata, piece) != 0) return std::nullopt;
            auto next = open_folder_at(path_.empty() ? root_.get() : path_.back().fd.get(), piece);
            if (!next) return std::nullopt;
            path_.push_back(Level{pieces[index], std::move(*next)});
            if (path_.size() > kKeptLevels) path_[path_.size() - 1 - kKeptLevels].fd.reset();
        }
        return path_.empty() ? root_.get() : path_.back().fd.get();
    }

private:
    struct Level {
        std::string_view name;
        UniqueFd fd;  // kept for the deepest kKeptLevels only
    };

    UniqueFd root_;
    const FileFaults* faults_;
    std::vector<Level> path_;  // the folders from the game folder down to the one reached last
};

}  // namespace

void remove_leftover_temp_files(const CheckResult& check, const FileFaults* faults) {
    auto root = open_game_folder(check.folder);
    if (!root || !root->valid()) return;
    FolderWalk walk(std::move(*root), faults);
    for (std::string_view folder : folders_to_sweep(check)) {
        if (auto reached = walk.reach(folder)) (void)remove_marked_temp_files(*reached);
    }
}

}  // namespace zelvora
