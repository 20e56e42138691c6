#pragma once
// The folder picker on GTK: a GtkFileChooserDialog for one folder, shown on the main thread
// through the main queue while the asking worker thread waits for the answer.

#include "shell/interfaces/folder_picker.hpp"
#include "shell/window/main_queue.hpp"

namespace zelvora {

// The text when the dialog can no longer be shown (the window shell is gone).
inline constexpr std::string_view kFolderDialogGoneText = "the folder dialog is no longer available";

class GtkFolderPicker final : public FolderPicker {
public:
    explicit GtkFolderPicker(MainQueue::Poster poster) : poster_(std::move(poster)) {}

    // Never on the main thread: it would wait for itself.
    Result<std::optional<std::filesystem::path>> choose_folder() override;

private:
    MainQueue::Poster poster_;
};

}  // namespace zelvora
