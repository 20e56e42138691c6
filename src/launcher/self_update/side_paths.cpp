#include "launcher/self_update/side_paths.hpp"

#include "common/text/utf8.hpp"

namespace zelvora {

Result<LauncherSidePaths> launcher_side_paths(const std::filesystem::path& executable) {
    // A root or an empty path has no folder above it; a bare name has the empty folder, like
    // any relative path.
    if (!executable.has_relative_path()) return fail(std::string(kLauncherFolderMissingText));
    const std::filesystem::path name = executable.filename();
    if (name.empty() || name == "." || name == "..") return fail(std::string(kLauncherNameMissingText));

    const std::filesystem::path folder = executable.parent_path();
    const std::string text = utf8_lossy(name.native());
    return LauncherSidePaths{folder / ("." + text + ".zelvora-lock"), folder / ("." + text + ".zelvora-previous")};
}

}  // namespace zelvora
