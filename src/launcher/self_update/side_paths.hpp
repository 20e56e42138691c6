#pragma once
// The two files that live beside the launcher executable: the lock that orders self-updates
// between processes, and the previous copy that a self-update leaves behind.

#include "common/result/result.hpp"

#include <filesystem>
#include <string_view>

namespace zelvora {

struct LauncherSidePaths {
    std::filesystem::path lock;      // "." + file name + ".zelvora-lock"
    std::filesystem::path previous;  // "." + file name + ".zelvora-previous"
};

inline constexpr std::string_view kLauncherFolderMissingText = "Папку лаунчера не знайдено.";
inline constexpr std::string_view kLauncherNameMissingText = "Ім’я лаунчера відсутнє.";

// Both paths in the executable's folder, named from its file name taken as text (bytes that are
// not UTF-8 become U+FFFD). The folder is tested before the name.
Result<LauncherSidePaths> launcher_side_paths(const std::filesystem::path& executable);

}  // namespace zelvora
