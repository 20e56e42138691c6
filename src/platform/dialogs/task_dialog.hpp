#pragma once
// A task dialog on GTK: a main instruction, a content text, command links stacked under it and
// a footer, in a modal window with no owner.

#include "common/result/result.hpp"
#include "platform/dialogs/dialog_shown_hook.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelvora {

struct TaskDialogLink {
    int id = 0;
    // The caption line, a line feed, then the note shown under it in smaller type.
    std::string text;
};

struct TaskDialogContent {
    std::string title;
    std::string main_instruction;
    std::string content;
    std::vector<TaskDialogLink> links;
    // The link that has the focus when the dialog opens.
    int default_link = 0;
    std::string footer;
    // Width in dialog units: a quarter of the average character width each.
    int width = 0;
    // A PNG shown at 48 x 48 as the main icon; the information icon when empty or unreadable.
    std::span<const std::uint8_t> icon_png;
};

// What a closed dialog answers when neither link closed it (Escape, the close box).
inline constexpr int kTaskDialogCancelled = 2;

// Shows the dialog and blocks until it is closed; the id of the link that closed it, or
// kTaskDialogCancelled. Fails when there is no display. `on_shown`, for tests, runs once the
// dialog is on screen.
Result<int> show_task_dialog(const TaskDialogContent& dialog, const DialogShownHook& on_shown = {});

}  // namespace zelvora
