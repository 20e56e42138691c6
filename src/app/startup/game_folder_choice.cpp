/*
 * Picks the starting game folder from three candidates in a fixed priority, with helpers that
 * derive the candidates from the program's location and the data folder.
 */
#include "app/startup/game_folder_choice.hpp"

#include "engine/paths/known_paths.hpp"
#include "platform/files/file_metadata.hpp"

namespace zelvora {

std::optional<std::filesystem::path> launcher_folder(const Result<std::filesystem::path>& program_file) {
    if (!program_file || !program_file->has_parent_path()) return std::nullopt;
    return program_file->parent_path();
}

std::optional<std::filesystem::path> folder_with_game_client(std::optional<std::filesystem::path> folder) {
    if (!folder) return std::nullopt;
    // Only a regular file at the launch path counts; a failed metadata read also rejects the
    // folder.
    if (!regular_file_metadata(*folder / kLaunchFilePath)) return std::nullopt;
    return folder;
}

std::filesystem::path default_game_folder(const std::filesystem::path& data_folder) { return data_folder / "game"; }

std::filesystem::path choose_game_folder(std::optional<std::filesystem::path> remembered,
                                         std::optional<std::filesystem::path> launcher_with_client,
                                         std::filesystem::path default_folder) {
    // A remembered folder wins even if it lacks the game client; nothing about it is checked here.
    if (remembered) return std::move(*remembered);
    if (launcher_with_client) return std::move(*launcher_with_client);
    return default_folder;
}

}  // namespace zelvora
