#pragma once
// Opens files below the game folder for reading one after another, as a check does, with the
// answers of resolve_in_game_folder followed by open_for_reading.
//
// Where the kernel has openat2, a file costs one call from the descriptor of its folder, and a
// new folder one call from the game folder's descriptor; the kernel refuses a link on any
// component and any way out of the game folder. The descriptors were opened without following a
// link, so a link swapped in later for one of the folders is never followed. Anything but an
// existing regular file or a missing one is then walked again as resolve_in_game_folder walks it,
// so refusals and errors read exactly as they do there. Without openat2 every path is walked.

#include "common/result/result.hpp"
#include "engine/game_folder/game_path.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/file_faults.hpp"
#include "platform/files/unique_fd.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

enum class PathOpening {
    OneCall,  // openat2 where the kernel has it, else the walk
    Walk,     // always the walk, component by component
};

class GameFileOpener {
public:
    // With injected faults every path is walked, so that each injected operation happens.
    explicit GameFileOpener(std::filesystem::path folder, const FileFaults* faults = nullptr,
                            PathOpening opening = PathOpening::OneCall);
    GameFileOpener(const GameFileOpener&) = delete;
    GameFileOpener& operator=(const GameFileOpener&) = delete;

    // The regular file at `relative` with its size, nothing when it does not exist, or the text
    // that resolving or opening it fails with.
    Result<std::optional<OpenedFile>, std::string> open_for_reading(std::string_view relative);

    // resolve_in_game_folder through this opener's folder cache.
    Result<GamePath, std::string> resolve(std::string_view relative);

    // Whether paths are still opened in one call (false once the kernel turned out to lack it).
    bool opens_in_one_call() const { return one_call_; }

private:
    // Nothing when the one-call way cannot give the answer and the path must be walked.
    std::optional<Result<std::optional<OpenedFile>, std::string>> open_in_one_call(std::string_view relative);
    static constexpr int kWalkInstead = -1;
    static constexpr int kFolderMissing = -2;
    // The descriptor of the folder `folder_text` ("" for the game folder), kFolderMissing when a
    // component of it does not exist, or kWalkInstead.
    int folder_descriptor(std::string_view folder_text);
    Result<std::optional<OpenedFile>, std::string> walk_and_open(std::string_view relative);
    void note_failure(const IoError& error);

    std::filesystem::path folder_;
    const FileFaults* faults_;
    bool one_call_;
    bool root_opened_ = false;
    UniqueFd root_;            // the game folder; invalid when it does not exist or was refused
    std::string folder_text_;  // the relative folder that `folder_fd_` holds
    UniqueFd folder_fd_;
    ResolvedFolderCache walked_;
};

}  // namespace zelvora
