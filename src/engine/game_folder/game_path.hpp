#pragma once
// Paths below the game folder. The launcher may run with more rights than the folder's owner,
// so a path is resolved by walking the folder one component at a time through descriptors that
// never follow a link, and the resolved GamePath keeps the descriptor of its own folder: files
// are then opened, created, moved and deleted through that descriptor (see AnchoredPath), never
// by looking the path text up again.

#include "common/result/result.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/file_faults.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kInvalidGameFolderText = "Недопустима папка гри.";
inline constexpr std::string_view kPathBlockedText = "Шлях перекритий посиланням або папкою: ";

// The refusal of a path that a link or folder blocks: kPathBlockedText + relative.
std::string path_blocked_text(std::string_view relative);

class GamePath {
public:
    GamePath(std::filesystem::path path, AnchoredPath location)
        : path_(std::move(path)), location_(std::move(location)) {}

    // The game folder joined with every component of the relative path.
    const std::filesystem::path& path() const { return path_; }
    // Where file operations on this path go.
    const AnchoredPath& location() const { return location_; }
    AnchoredPath& location() { return location_; }

private:
    std::filesystem::path path_;
    AnchoredPath location_;
};

// The descriptor of the folder that the last resolution walked to, for a caller that resolves
// many paths of the same folders one after another (the check): the next path in that folder
// starts from it instead of walking from the game folder again. The folder was opened without
// following a link, so the descriptor stays on the folder that was checked. One per operation.
class ResolvedFolderCache {
public:
    ResolvedFolderCache() = default;
    ResolvedFolderCache(const ResolvedFolderCache&) = delete;
    ResolvedFolderCache& operator=(const ResolvedFolderCache&) = delete;

private:
    friend Result<GamePath, std::string> resolve_in_game_folder(const std::filesystem::path&, std::string_view,
                                                                const FileFaults*, ResolvedFolderCache*);
    // A copy of the remembered descriptor when it is the one of `folder` below `game_folder`, an
    // invalid descriptor when it is not.
    Result<UniqueFd, std::string> copy_for(const std::filesystem::path& game_folder, std::string_view folder) const;
    // Keeps a copy of `descriptor`, the folder `folder` below `game_folder`; a failed copy keeps
    // what was there.
    void remember(const std::filesystem::path& game_folder, std::string_view folder, const UniqueFd& descriptor);

    std::filesystem::path game_folder_;
    std::string folder_;  // the relative folder, as the paths write it
    UniqueFd descriptor_;
};

// The game folder itself, opened as a path descriptor without following a link at its name; an
// invalid descriptor when it does not exist; "Недопустима папка гри." when it is not a folder.
// The path above it is the user's choice and trusted.
Result<UniqueFd, std::string> open_game_folder(const std::filesystem::path& folder);

// Resolves `relative` ("/" between components, every piece taken, empty ones too) below the
// game folder. Refuses a game folder that is not a folder ("Недопустима папка гри."), and a link
// anywhere on the way, a non-folder before the last component or a folder as the last one
// ("Шлях перекритий посиланням або папкою: " + relative). The first missing component ends the
// checks: nothing below it exists either. Creates nothing.
Result<GamePath, std::string> resolve_in_game_folder(const std::filesystem::path& folder, std::string_view relative,
                                                     const FileFaults* faults = nullptr,
                                                     ResolvedFolderCache* cache = nullptr);

}  // namespace zelvora
