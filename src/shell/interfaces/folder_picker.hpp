#pragma once
// The system's folder dialog, as the commands see it. The window shell shows it on its main
// thread; the command that asks waits on a worker thread. Tests use a fake.

#include "common/result/result.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace zelvora {

// A chosen location that has no path on this machine (a remote location of the dialog).
inline constexpr std::string_view kUrlNotAPathText = "URL is not a valid path";

class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // Never called on the shell's main thread: shows a dialog for choosing one existing folder
    // (no title of its own, no starting folder, no filters, no owner window) and blocks until the
    // user answers. Nothing when the user cancels; an error text when no dialog can be shown or
    // the choice has no local path (kUrlNotAPathText).
    virtual Result<std::optional<std::filesystem::path>> choose_folder() = 0;
};

}  // namespace zelvora
