// The GTK task dialog: which answer each way of closing it gives, where the focus starts, and
// the failure without a display. Run under Xvfb, apart from the no-display case.

#include "platform/dialogs/task_dialog.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace zelvora {
namespace {

// Two links with ids 101 and 102, each with a label line and a description line, and 102 as the
// default. The markup characters in the content check that it is shown as plain text.
TaskDialogContent two_links() {
    TaskDialogContent dialog;
    dialog.title = "ZELVORA \u00b7 Corvel x1 \u2014 First launch";
    dialog.main_instruction = "Aden\u2019s gate is still locked";
    dialog.content = "Text with <markup> & ampersands that must stay text.";
    dialog.links = {{101, "Install WebView2\nThe launcher will open after installation."},
                    {102, "Come back later\nClose the launcher for now."}};
    dialog.default_link = 102;
    dialog.footer = "WebView2 is a one-time installation and needs an internet connection.";
    dialog.width = 280;
    return dialog;
}

// Walks the widget tree depth first and returns the first widget with that name. The list from
// gtk_container_get_children belongs to the caller, but the widgets in it do not, so only the list
// is freed.
GtkWidget* find_named(GtkWidget* widget, const std::string& name) {
    if (name == gtk_widget_get_name(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
        found = find_named(GTK_WIDGET(child->data), name);
    }
    g_list_free(children);
    return found;
}

// Link buttons are named "link-" plus their id. The ASSERT inside this void helper only returns
// from the helper itself.
void click(GtkDialog* dialog, int link) {
    GtkWidget* button = find_named(GTK_WIDGET(dialog), "link-" + std::to_string(link));
    ASSERT_NE(button, nullptr);
    gtk_button_clicked(GTK_BUTTON(button));
}

class TaskDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under scripts/with-display)";
    }
};

TEST_F(TaskDialogTest, ALinkClosesTheDialogWithItsId) {
    for (const int link : {101, 102}) {
        // Each pass shows a new dialog, and the hook clicks one link; the answer must be that
        // link's id.
        auto answer = show_task_dialog(two_links(), [link](GtkDialog* dialog) { click(dialog, link); });
        ASSERT_TRUE(answer.ok()) << answer.error();
        EXPECT_EQ(*answer, link);
    }
}

TEST_F(TaskDialogTest, EscapeAndTheCloseBoxAnswerCancelled) {
    // Escape is the dialog's "close" key binding; the close box asks the window to close.
    const std::function<void(GtkDialog*)> ways[] = {
        [](GtkDialog* dialog) { g_signal_emit_by_name(dialog, "close"); },
        [](GtkDialog* dialog) { gtk_window_close(GTK_WINDOW(dialog)); },
    };
    // Both ways of closing must give kTaskDialogCancelled, which is neither link id.
    for (const auto& way : ways) {
        auto answer = show_task_dialog(two_links(), way);
        ASSERT_TRUE(answer.ok()) << answer.error();
        EXPECT_EQ(*answer, kTaskDialogCancelled);
    }
}

TEST_F(TaskDialogTest, TheDefaultLinkHasTheFocusSoEnterChoosesIt) {
    std::string focused;
    // Records the focused widget's name before activating it; activating a button clicks it, as
    // Enter does.
    auto answer = show_task_dialog(two_links(), [&focused](GtkDialog* dialog) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
        if (focus != nullptr) focused = gtk_widget_get_name(focus);
        gtk_widget_activate(focus);
    });
    // The focus starts on default_link (102), not on the first link.
    EXPECT_EQ(focused, "link-102");
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, 102);
}

TEST_F(TaskDialogTest, TheTitleIsTheOneGiven) {
    std::string title;
    auto answer = show_task_dialog(two_links(), [&title](GtkDialog* dialog) {
        title = gtk_window_get_title(GTK_WINDOW(dialog));
        click(dialog, 102);
    });
    // The title, with its middle dot and em dash, must reach the window unchanged.
    EXPECT_EQ(title, two_links().title);
}

TEST(TaskDialogWithoutDisplayTest, FailsSoTheCallerCanAskAnotherWay) {
    if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
        GTEST_SKIP() << "runs without a display";
    }
    // Without a display and without a hook the call must return an error rather than block, so the
    // caller can ask some other way.
    auto answer = show_task_dialog(two_links());
    EXPECT_FALSE(answer.ok());
}

}  // namespace
}  // namespace zelvora
