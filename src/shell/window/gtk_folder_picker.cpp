#include "shell/window/gtk_folder_picker.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <string>

namespace zelvora {
namespace {

using Answer = Result<std::optional<std::filesystem::path>>;

// The waiting thread's answer, given exactly once: by the dialog, or, when the job or the
// dialog is dropped unanswered (the shell went away), by the last owner.
class PendingAnswer {
public:
    PendingAnswer() = default;
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;
    ~PendingAnswer() { settle(fail(std::string(kFolderDialogGoneText))); }

    std::future<Answer> future() { return promise_.get_future(); }
    void settle(Answer answer) {
        if (settled_) return;
        settled_ = true;
        promise_.set_value(std::move(answer));
    }

private:
    std::promise<Answer> promise_;
    bool settled_ = false;  // touched by one owner at a time: the main thread, then the last owner
};

using SharedAnswer = std::shared_ptr<PendingAnswer>;

Answer chosen_folder(GtkFileChooser* chooser) {
    if (gchar* file_name = gtk_file_chooser_get_filename(chooser)) {
        std::filesystem::path path(file_name);
        g_free(file_name);
        return std::optional<std::filesystem::path>(std::move(path));
    }
    // A location with no local path (a remote folder of the dialog), or nothing at all.
    if (gchar* uri = gtk_file_chooser_get_uri(chooser)) {
        g_free(uri);
        return fail(std::string(kUrlNotAPathText));
    }
    return std::optional<std::filesystem::path>();
}

void dialog_answered(GtkDialog* dialog, gint response, gpointer data) {
    auto& answer = *static_cast<SharedAnswer*>(data);
    if (response == GTK_RESPONSE_ACCEPT)
        answer->settle(chosen_folder(GTK_FILE_CHOOSER(dialog)));
    else
        answer->settle(std::optional<std::filesystem::path>());
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void release_answer(gpointer data, GClosure*) { delete static_cast<SharedAnswer*>(data); }

// On the main thread: the dialog with GTK's defaults, answered through its "response" signal so
// the event loop keeps running while it is open.
void show_dialog(const SharedAnswer& answer) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    g_signal_connect_data(dialog, "response", G_CALLBACK(dialog_answered), new SharedAnswer(answer), release_answer,
                          GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

Result<std::optional<std::filesystem::path>> GtkFolderPicker::choose_folder() {
    auto answer = std::make_shared<PendingAnswer>();
    std::future<Answer> result = answer->future();
    poster_.post([answer] { show_dialog(answer); });
    answer.reset();  // the queued job, then the dialog, holds it from here
    return result.get();
}

}  // namespace zelvora
