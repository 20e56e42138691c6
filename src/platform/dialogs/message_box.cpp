/*
 * Shows a GTK message box driven by Windows-style flags: bits 4 to 7 of the style pick the message
 * type and the low four bits the buttons. The text goes to standard error first; the dialog,
 * titled kMainWindowTitle, then runs through run_modal_dialog, and only a Yes answer returns true.
 */
#include "platform/dialogs/message_box.hpp"

#include "config/app_config/app_config.hpp"
#include "platform/dialogs/modal_dialog.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace zelvora {
namespace {

GtkMessageType message_type(unsigned style) {
    // Icon values other than 0x10 to 0x40, including 0, give GTK_MESSAGE_OTHER.
    switch (style & 0xF0u) {
        case 0x10: return GTK_MESSAGE_ERROR;
        case 0x20: return GTK_MESSAGE_QUESTION;
        case 0x30: return GTK_MESSAGE_WARNING;
        case 0x40: return GTK_MESSAGE_INFO;
        default: return GTK_MESSAGE_OTHER;
    }
}

void add_buttons(GtkDialog* dialog, unsigned style) {
    // Codes with no case of their own, such as 0 and 2, fall back to a lone OK button.
    switch (style & 0x0Fu) {
        case 1: gtk_dialog_add_buttons(dialog, "OK", GTK_RESPONSE_OK, "Cancel", GTK_RESPONSE_CANCEL, nullptr); break;
        case 3:
            gtk_dialog_add_buttons(dialog, "Yes", GTK_RESPONSE_YES, "No", GTK_RESPONSE_NO, "Cancel",
                                   GTK_RESPONSE_CANCEL, nullptr);
            break;
        case 4: gtk_dialog_add_buttons(dialog, "Yes", GTK_RESPONSE_YES, "No", GTK_RESPONSE_NO, nullptr); break;
        default: gtk_dialog_add_buttons(dialog, "OK", GTK_RESPONSE_OK, nullptr); break;
    }
}

}  // namespace

bool message_box(std::string_view text, unsigned style, const DialogShownHook& on_shown) {
    const std::string message(text);
    // The text also goes to standard error, where a terminal or a test can read it; without a
    // display that is the only place it can go.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // gtk_init_check fails without a display and the answer is false; the text has already reached
    // standard error.
    if (!gtk_init_check(nullptr, nullptr)) return false;
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(style), GTK_BUTTONS_NONE, "%s", message.c_str());
    add_buttons(GTK_DIALOG(dialog), style);
    const std::string caption(kMainWindowTitle);
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // OK, No, Cancel and closing the window all give false.
    return run_modal_dialog(GTK_DIALOG(dialog), on_shown) == GTK_RESPONSE_YES;
}

}  // namespace zelvora
