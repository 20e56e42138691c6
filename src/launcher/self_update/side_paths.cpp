#include "launcher/self_update/side_paths.hpp"

#include "common/text/utf8.hpp"

namespace zelvora {
namespace {

// "." + the executable's file name as text: the start of every name beside it.
Result<std::string> side_name_start(const std::filesystem::path& executable) {
    // A root or an empty path has no folder above it; a bare name has the empty folder, like
    // any relative path.
    if (!executable.has_relative_path()) return fail(std::string(kLauncherFolderMissingText));
    const std::filesystem::path name = executable.filename();
    if (name.empty() || name == "." || name == "..") return fail(std::string(kLauncherNameMissingText));
    return "." + utf8_lossy(name.native());
}

}  // namespace

Result<LauncherSidePaths> launcher_side_paths(const std::filesystem::path& executable) {
    auto start = side_name_start(executable);
    if (!start) return fail(std::move(start).error());
    const std::filesystem::path folder = executable.parent_path();
    return LauncherSidePaths{folder / (*start + ".zelvora-lock"), folder / (*start + ".zelvora-previous")};
}

Result<std::string> launcher_download_prefix(const std::filesystem::path& executable) {
    auto start = side_name_start(executable);
    if (!start) return fail(std::move(start).error());
    return *start + ".zelvora-download";
}

}  // namespace zelvora
