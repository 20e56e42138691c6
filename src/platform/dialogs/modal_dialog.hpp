#pragma once
// Runs a GTK dialog modally until it answers, then destroys it.

#include "platform/dialogs/dialog_shown_hook.hpp"

namespace zelvora {

// The dialog's response id. `on_shown` (may be empty) runs from the dialog's own loop.
int run_modal_dialog(GtkDialog* dialog, const DialogShownHook& on_shown);

}  // namespace zelvora
