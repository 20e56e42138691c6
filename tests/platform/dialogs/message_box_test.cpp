// The GTK message box: the caption, icon and buttons a style asks for, and the answers. Run
// under Xvfb, apart from the no-display case.

#include "platform/dialogs/message_box.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace zelvora {
namespace {

// What the hook saw in the box; a hook that never runs leaves the type as OTHER and every button
// flag false.
struct Seen {
    std::string title;
    std::string text;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    bool yes = false;
    bool no = false;
    bool ok = false;
};

// Records what the box shows, then answers it with `response`.
DialogShownHook look_then_answer(Seen& seen, int response) {
    // Captures `seen` by reference, so the Seen must outlive the message_box call that runs the
    // hook.
    return [&seen, response](GtkDialog* dialog) {
        seen.title = gtk_window_get_title(GTK_WINDOW(dialog));
        gchar* text = nullptr;
        // The "text" property comes back as a new copy that the caller frees with g_free, while
        // message-type is written straight into the record.
        g_object_get(dialog, "text", &text, "message-type", &seen.type, nullptr);
        seen.text = text != nullptr ? text : "";
        g_free(text);
        seen.yes = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_YES) != nullptr;
        seen.no = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_NO) != nullptr;
        seen.ok = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK) != nullptr;
        // No button carries the delete-event response, so the close signal bound to Escape stands
        // in for it; every other response clicks the button that carries it.
        if (response == GTK_RESPONSE_DELETE_EVENT) {
            g_signal_emit_by_name(dialog, "close");  // Escape
        } else {
            gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(dialog, response)));
        }
    };
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only DISPLAY is checked, since the box runs under Xvfb.
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under scripts/with-display)";
    }
};

TEST_F(MessageBoxTest, AQuestionWithTheInformationIconAnswersYesOnlyForYes) {
    // The percent sign and the tag-like text must come back unchanged in the box's text.
    const std::string text = "Вартовий шукає ключ.\n\nВстановити WebView2? / Install WebView2? <b>%s</b>";
    Seen seen;
    EXPECT_TRUE(message_box(text, kBoxYesNo | kBoxIconInformation, look_then_answer(seen, GTK_RESPONSE_YES)));
    EXPECT_EQ(seen.title, "ZELVORA \u00b7 Corvel x1");
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.type, GTK_MESSAGE_INFO);
    EXPECT_TRUE(seen.yes);
    EXPECT_TRUE(seen.no);
    EXPECT_FALSE(seen.ok);

    // Only Yes counts as agreement: both No and Escape make message_box return false.
    EXPECT_FALSE(message_box(text, 0x44, look_then_answer(seen, GTK_RESPONSE_NO)));
    EXPECT_FALSE(message_box(text, 0x44, look_then_answer(seen, GTK_RESPONSE_DELETE_EVENT)));
}

TEST_F(MessageBoxTest, TheWarningAndTheErrorStylesShowTheirIconsAndButtons) {
    Seen seen;
    EXPECT_FALSE(message_box("warning", 0x34, look_then_answer(seen, GTK_RESPONSE_NO)));
    EXPECT_EQ(seen.type, GTK_MESSAGE_WARNING);
    EXPECT_TRUE(seen.yes && seen.no);

    // An OK answer is also false, because true comes only from Yes.
    EXPECT_FALSE(message_box("error", kBoxOk | kBoxIconError, look_then_answer(seen, GTK_RESPONSE_OK)));
    EXPECT_EQ(seen.type, GTK_MESSAGE_ERROR);
    EXPECT_TRUE(seen.ok);
    EXPECT_FALSE(seen.yes || seen.no);
}

TEST(MessageBoxWithoutDisplayTest, TheTextGoesToStandardErrorAndTheAnswerIsNo) {
    if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
        GTEST_SKIP() << "runs without a display";
    }
    ::testing::internal::CaptureStderr();
    // With no display and no hook, the text goes to standard error followed by one newline, and
    // the answer is No.
    EXPECT_FALSE(message_box("WebView2 недоступний.\n\nWebView2 is unavailable.", 0x34));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "WebView2 недоступний.\n\nWebView2 is unavailable.\n");
}

}  // namespace
}  // namespace zelvora
