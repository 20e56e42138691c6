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

// Folders on the way to a catalogue folder whose descriptors are kept for the next folder;
// deeper ones are opened for their own turn only, so a catalogue of deep paths holds few
// descriptors at a time.
constexpr std::size_t kKeptLevels = 8;

// The folder part of a relative path ("" for the root).
std::string_view parent_of(std::string_view relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

// The folders a run may have written into, each once, in order, so that a folder comes right
// after the folders it shares its start with: the root (journal, cache, settings copies),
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

// Reaches folders below the game folder one folder at a time through descriptors that never
// follow a link, starting each from the deepest folder it shares with the one reached before.
class FolderWalk {
public:
    FolderWalk(UniqueFd root, const FileFaults* faults) : root_(std::move(root)), faults_(faults) {}

    // A descriptor of the folder `relative` ("" for the root), good until the next call; none
    // when it is missing, is not a folder, is reached only through a link or cannot be opened.
    std::optional<int> reach(std::string_view relative) {
        deeper_.reset();
        std::vector<std::string_view> pieces;
        for (std::size_t start = 0; !relative.empty();) {
            const std::size_t slash = relative.find('/', start);
            pieces.push_back(relative.substr(start, slash - start));
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
        std::size_t shared = 0;
        while (shared < kept_.size() && shared < pieces.size() && kept_[shared].name == pieces[shared]) ++shared;
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(shared), kept_.end());

        int at = kept_.empty() ? root_.get() : kept_.back().fd.get();
        for (std::size_t index = shared; index < pieces.size(); ++index) {
            const std::string piece(pieces[index]);
            // ".." would leave the game folder; the catalogue never names it, the walk never takes it.
            if (piece == "..") return std::nullopt;
            if (faults_ && faults_->inject(FileOp::Metadata, piece) != 0) return std::nullopt;
            auto next = open_folder_at(at, piece);
            if (!next) return std::nullopt;
            if (kept_.size() == index && kept_.size() < kKeptLevels) {
                kept_.push_back(Level{pieces[index], std::move(*next)});
                at = kept_.back().fd.get();
            } else {
                deeper_ = std::move(*next);
                at = deeper_.get();
            }
        }
        return at;
    }

private:
    struct Level {
        std::string_view name;
        UniqueFd fd;
    };

    UniqueFd root_;
    const FileFaults* faults_;
    std::vector<Level> kept_;  // the folders from the root down, as far as the last walk kept them
    UniqueFd deeper_;          // the folder reached last, when it lies below the kept ones
};

}  // namespace

void remove_leftover_temp_files(const CheckResult& check, const FileFaults* faults) {
    auto root = open_game_folder(check.folder);
    if (!root || !root->valid()) return;
    FolderWalk walk(std::move(*root), faults);
    for (std::string_view folder : folders_to_sweep(check)) {
        if (auto reached = walk.reach(folder)) (void)remove_leftover_temp_files(*reached);
    }
}

}  // namespace zelvora
