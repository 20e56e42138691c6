/*
 * Asks the user, in a modal warning over the main window, whether to load the page again or close,
 * and reports the choice once through a stored callback. ask replaces any question still showing,
 * withdraw takes the question down without answering, and close_dialog is the one path that
 * disconnects, destroys and releases a dialog. The object holds a reference to both its parent and
 * the dialog, so neither goes away under it.
 */
#include "shell/webkit/gtk_reload_question.hpp"

#include "config/app_config/app_config.hpp"
#include "shell/window/gtk_app_window.hpp"

#include <gtk/gtk.h>

#include <string>

namespace zelvora {
namespace {

constexpr int kLoadAgainResponse = 1;
constexpr int kCloseResponse = 2;

}  // namespace

GtkReloadQuestion::GtkReloadQuestion(GtkWindow* parent) : parent_(GTK_WINDOW(g_object_ref(parent))) {}

GtkReloadQuestion::~GtkReloadQuestion() {
    close_dialog();
    g_object_unref(parent_);
}

void GtkReloadQuestion::ask(ReloadReason reason, std::function<void(ReloadChoice)> answer) {
    // An earlier dialog is disconnected before it is destroyed, so its callback is never called;
    // it is simply replaced.
    close_dialog();
    answer_ = std::move(answer);
    const std::string text(reason == ReloadReason::NotResponding ? kNotRespondingQuestionText : kReloadQuestionText);
    GtkWidget* dialog =
        gtk_message_dialog_new(parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", text.c_str());
    const std::string load_again(kLoadAgainLabel);
    const std::string close(kCloseLabel);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), close.c_str(), kCloseResponse, load_again.c_str(), kLoadAgainResponse,
                           nullptr);
    // Enter picks Load Again.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kLoadAgainResponse);
    const std::string caption(kMainWindowTitle);
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    // Ours until it has answered, even when its parent takes it down first.
    dialog_ = GTK_WIDGET(g_object_ref(dialog));
    response_handler_ = g_signal_connect(dialog, "response", G_CALLBACK(&GtkReloadQuestion::responded), this);
    gtk_window_present(GTK_WINDOW(dialog));
}

void GtkReloadQuestion::withdraw() {
    answer_ = nullptr;
    close_dialog();
}

GtkDialog* GtkReloadQuestion::dialog() const { return dialog_ != nullptr ? GTK_DIALOG(dialog_) : nullptr; }

void GtkReloadQuestion::responded(GtkDialog*, int response, void* data) {
    auto* self = static_cast<GtkReloadQuestion*>(data);
    // Escape and the window manager's close answer GTK_RESPONSE_DELETE_EVENT: they only dismiss
    // the question, so they take the choice that keeps everything.
    const ReloadChoice choice = response == kCloseResponse ? ReloadChoice::Close : ReloadChoice::LoadAgain;
    // The callback is moved out and the dialog is closed before the callback runs, so the callback
    // may call ask or withdraw without losing its new dialog here.
    auto answer = std::move(self->answer_);
    self->answer_ = nullptr;
    self->close_dialog();
    if (answer) answer(choice);
}

void GtkReloadQuestion::close_dialog() {
    if (dialog_ == nullptr) return;
    // The handler is disconnected before the destroy, so destroying the dialog cannot report back
    // to this object.
    if (g_signal_handler_is_connected(dialog_, response_handler_))
        g_signal_handler_disconnect(dialog_, response_handler_);
    response_handler_ = 0;
    gtk_widget_destroy(dialog_);
    // Drops the reference taken in ask, after the widget is destroyed.
    g_object_unref(dialog_);
    dialog_ = nullptr;
}

std::unique_ptr<ReloadQuestion> gtk_reload_question(GtkAppWindow& window) {
    return std::make_unique<GtkReloadQuestion>(window.gtk_window());
}

}  // namespace zelvora
