#pragma once
// Which game folder the launcher starts with: the remembered one, else its own folder when a
// game client sits beside it, else the default folder below the data folder.

#include "common/result/result.hpp"

#include <filesystem>
#include <optional>

namespace zelvora {

// The folder that holds the running program file; none when the file's path is unknown.
std::optional<std::filesystem::path> launcher_folder(const Result<std::filesystem::path>& program_file);

// `folder` if "system/l2.exe" in it is a regular file; a folder or a link of that name, or
// nothing there, does not count.
std::optional<std::filesystem::path> folder_with_game_client(std::optional<std::filesystem::path> folder);

// The default game folder: the data folder joined with "game". Not created here.
std::filesystem::path default_game_folder(const std::filesystem::path& data_folder);

// The remembered folder if there is one, else the launcher's folder if it holds the game
// client, else the default folder.
std::filesystem::path choose_game_folder(std::optional<std::filesystem::path> remembered,
                                         std::optional<std::filesystem::path> launcher_with_client,
                                         std::filesystem::path default_folder);

}  // namespace zelvora
