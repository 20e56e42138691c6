/*
 * Runs a GTK dialog's own loop until it answers, optionally queuing a test hook as an idle
 * callback that fires once that loop is running. The dialog is then destroyed and pending events
 * are drained before the response is returned.
 */
#include "platform/dialogs/modal_dialog.hpp"

#include <gtk/gtk.h>

namespace zelvora {
namespace {

struct PendingHook {
    const DialogShownHook* hook;
    GtkDialog* dialog;
    bool ran = false;
};

gboolean run_hook(gpointer data) {
    auto* pending = static_cast<PendingHook*>(data);
    // ran is set first: the callback returns G_SOURCE_REMOVE, so GLib removes the source itself
    // and the caller must not remove it again.
    pending->ran = true;
    (*pending->hook)(pending->dialog);
    return G_SOURCE_REMOVE;
}

}  // namespace

int run_modal_dialog(GtkDialog* dialog, const DialogShownHook& on_shown) {
    PendingHook pending{&on_shown, dialog};
    const guint hook_source = on_shown ? g_idle_add(run_hook, &pending) : 0;
    const int response = gtk_dialog_run(dialog);
    // If the dialog closed before the idle callback fired, the source is removed so the callback
    // never reaches `pending`, which lives in this stack frame.
    if (hook_source != 0 && !pending.ran) g_source_remove(hook_source);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // Let the window vanish from the screen before whatever comes next.
    while (gtk_events_pending()) gtk_main_iteration();
    return response;
}

}  // namespace zelvora
