#pragma once
// The files that live beside the launcher executable: the lock that orders self-updates between
// processes, the previous copy that a self-update leaves behind, and the self-update's download.
// Each is named by a dot, the executable's file name and a suffix of this launcher's own, so
// that nothing here is mistaken for another program's file, or for another launcher's that
// shares the folder.

#include "common/result/result.hpp"

#include <filesystem>
#include <string>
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

// The start of the download's file name, "." + file name + ".zelvora-download", which the
// temporary file completes with six random characters. The swap keeps that name for the old
// executable between its two steps. Refused as launcher_side_paths refuses.
Result<std::string> launcher_download_prefix(const std::filesystem::path& executable);

}  // namespace zelvora
