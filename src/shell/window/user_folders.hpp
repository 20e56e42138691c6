#pragma once
// The program's per-user folders, named by its identifier: the configuration folder (which
// holds "game-folder.json") and the data folder (the default game folder, the web view's
// storage). Nothing is created here.

#include "common/result/result.hpp"

#include <filesystem>
#include <string_view>

namespace zelvora {

// g_get_user_config_dir() joined with `identifier`.
Result<std::filesystem::path> user_config_folder(std::string_view identifier);
// g_get_user_data_dir() joined with `identifier`.
Result<std::filesystem::path> user_data_folder(std::string_view identifier);

}  // namespace zelvora
