#pragma once
// A modal message box with the product caption and no owner window, shown by the start-up
// before (or instead of) the main window.

#include "platform/dialogs/dialog_shown_hook.hpp"

#include <string_view>

namespace zelvora {

// Style flags as Windows message boxes have them: the low four bits choose the buttons
// (0 OK, 1 OK and Cancel, 3 Yes, No and Cancel, 4 Yes and No), bits 4 to 7 the icon
// (0x10 error, 0x20 question, 0x30 warning, 0x40 information).
inline constexpr unsigned kBoxOk = 0x0;
inline constexpr unsigned kBoxYesNo = 0x4;
inline constexpr unsigned kBoxIconError = 0x10;
inline constexpr unsigned kBoxIconWarning = 0x30;
inline constexpr unsigned kBoxIconInformation = 0x40;

// Blocks until the box is closed; true when the user answered Yes. Without a display the text
// goes to standard error and the answer is no.
// `on_shown`, for tests, runs once the box is on screen.
bool message_box(std::string_view text, unsigned style, const DialogShownHook& on_shown = {});

}  // namespace zelvora
