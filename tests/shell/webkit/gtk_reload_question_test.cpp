// The reload question on GTK under a display (scripts/with-display): a dialog modal over its
// window, whose buttons, keys and close answer once, and which is destroyed without an answer
// when the question or its window goes.

#include "shell/webkit/gtk_reload_question.hpp"

#include "config/app_config/app_config.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvora {
namespace {

// Dispatches every event GLib has ready without blocking and returns once an iteration finds
// nothing. Shows, destroys and idle callbacks queued by the code under test have then run before
// the next check.
void run_pending_events() {
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

class GtkReloadQuestionTest : public ::testing::Test {
protected:
    // gtk_init_check fails without a display; the assertion stops the suite there instead of
    // failing at the first widget.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display"; }

    void SetUp() override {
        parent_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        // The weak pointer sets parent_ to null when the window is destroyed, so TearDown skips a
        // window a test already destroyed.
        g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
        gtk_widget_show(GTK_WIDGET(parent_));
        // Lets the window be shown before any question is asked over it.
        run_pending_events();
    }
    void TearDown() override {
        if (parent_ != nullptr) gtk_widget_destroy(GTK_WIDGET(parent_));
        run_pending_events();
    }

    // Asks, and records each answer in `answers`.
    void ask(GtkReloadQuestion& question, ReloadReason reason = ReloadReason::StoppedWorking) {
        // Answers are appended in order, so a question that answered twice would leave two
        // entries.
        question.ask(reason, [this](ReloadChoice choice) { answers.push_back(choice); });
        run_pending_events();
    }

    // Runs the main loop until an answer came (a pressed button answers once it has shown itself
    // pressed for a moment); false after about 20 s.
    bool wait_for_answer() {
        // 4000 rounds with a 5 ms sleep give about 20 s; the sleep is skipped once an answer has
        // come.
        for (int i = 0; i < 4000 && answers.empty(); ++i) {
            run_pending_events();
            if (answers.empty()) g_usleep(5'000);
        }
        // One more drain after the answer lets the dialog's destruction run before the caller
        // checks that it is gone.
        run_pending_events();
        return !answers.empty();
    }

    GtkWindow* parent_ = nullptr;
    std::vector<ReloadChoice> answers;
};

// One way of answering the dialog, the action that performs it, and the choice it must produce.
struct Way {
    const char* name;
    void (*answer)(GtkDialog*);
    ReloadChoice expected;
};

TEST_F(GtkReloadQuestionTest, TheDialogOverTheWindowAnswersOnceWithThePlayersChoice) {
    // Enter and Alt+L load again and Alt+C closes. The dialog's "close" signal and a window close
    // both count as load again.
    const std::vector<Way> ways = {
        {"Enter presses the default button, load again",
         [](GtkDialog* dialog) { EXPECT_TRUE(gtk_window_activate_default(GTK_WINDOW(dialog))); },
         ReloadChoice::LoadAgain},
        {"Alt+L, load again",
         [](GtkDialog* dialog) {
             EXPECT_TRUE(gtk_window_mnemonic_activate(GTK_WINDOW(dialog), GDK_KEY_l, GDK_MOD1_MASK));
         },
         ReloadChoice::LoadAgain},
        {"Alt+C, close",
         [](GtkDialog* dialog) {
             EXPECT_TRUE(gtk_window_mnemonic_activate(GTK_WINDOW(dialog), GDK_KEY_c, GDK_MOD1_MASK));
         },
         ReloadChoice::Close},
        {"Escape dismisses it: load again", [](GtkDialog* dialog) { g_signal_emit_by_name(dialog, "close"); },
         ReloadChoice::LoadAgain},
        {"the window manager's close dismisses it: load again",
         [](GtkDialog* dialog) { gtk_window_close(GTK_WINDOW(dialog)); }, ReloadChoice::LoadAgain},
    };
    // One question serves every way, so each pass also checks that it can be asked again after an
    // answer.
    GtkReloadQuestion question(parent_);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        answers.clear();
        ask(question);
        GtkDialog* dialog = question.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(dialog)));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), parent_);
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
        EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(dialog)), std::string(kMainWindowTitle));
        gchar* text = nullptr;
        // g_object_get hands back a newly allocated copy of the "text" property, hence the g_free;
        // a null text compares as "".
        g_object_get(dialog, "text", &text, nullptr);
        EXPECT_EQ(std::string(text != nullptr ? text : ""), std::string(kReloadQuestionText));
        g_free(text);

        GtkDialog* shown = dialog;
        // The weak pointer becomes null when the dialog is finalized, so its destruction can be
        // seen without touching a freed object.
        g_object_add_weak_pointer(G_OBJECT(shown), reinterpret_cast<gpointer*>(&shown));
        way.answer(dialog);
        EXPECT_TRUE(wait_for_answer());
        EXPECT_EQ(answers, std::vector<ReloadChoice>{way.expected});
        EXPECT_EQ(question.dialog(), nullptr);
        EXPECT_EQ(shown, nullptr) << "the dialog is destroyed";
        // If the dialog survived, the weak pointer is removed so it never writes to this local
        // after the loop pass ends.
        if (shown != nullptr) g_object_remove_weak_pointer(G_OBJECT(shown), reinterpret_cast<gpointer*>(&shown));
    }
}

TEST_F(GtkReloadQuestionTest, AQuestionOrWindowThatGoesTakesTheDialogWithoutAnAnswer) {
    // false runs first: after the true pass parent_ is destroyed and null, so no later pass could
    // use it.
    for (const bool window_goes : {false, true}) {
        SCOPED_TRACE(window_goes ? "the window goes" : "the question goes");
        answers.clear();
        // An optional, so the question can be destroyed in the middle of the pass with reset.
        std::optional<GtkReloadQuestion> question(std::in_place, parent_);
        ask(*question);
        GtkDialog* shown = question->dialog();
        ASSERT_NE(shown, nullptr);
        g_object_add_weak_pointer(G_OBJECT(shown), reinterpret_cast<gpointer*>(&shown));
        if (window_goes) {
            gtk_widget_destroy(GTK_WIDGET(parent_));
            run_pending_events();
            EXPECT_EQ(shown, nullptr) << "the dialog is destroyed with its window";
        }
        // Destroying the question after its window has gone must still work, and in neither case
        // is the answer called.
        question.reset();
        run_pending_events();
        EXPECT_EQ(shown, nullptr) << "the dialog is destroyed";
        EXPECT_TRUE(answers.empty());
    }
}

TEST_F(GtkReloadQuestionTest, EachReasonHasItsTextAndAWithdrawnQuestionGoesWithoutAnAnswer) {
    // Each reason must show its own text constant.
    const std::vector<std::pair<ReloadReason, std::string_view>> texts = {
        {ReloadReason::StoppedWorking, kReloadQuestionText},
        {ReloadReason::NotResponding, kNotRespondingQuestionText},
    };
    GtkReloadQuestion question(parent_);
    for (const auto& [reason, expected] : texts) {
        SCOPED_TRACE(std::string(expected));
        answers.clear();
        ask(question, reason);
        GtkDialog* shown = question.dialog();
        ASSERT_NE(shown, nullptr);
        gchar* text = nullptr;
        g_object_get(shown, "text", &text, nullptr);
        EXPECT_EQ(std::string(text != nullptr ? text : ""), std::string(expected));
        g_free(text);

        g_object_add_weak_pointer(G_OBJECT(shown), reinterpret_cast<gpointer*>(&shown));
        // withdraw destroys the open dialog without calling the answer.
        question.withdraw();
        run_pending_events();
        EXPECT_EQ(question.dialog(), nullptr);
        EXPECT_EQ(shown, nullptr) << "the dialog is destroyed";
        EXPECT_TRUE(answers.empty());
        question.withdraw();  // nothing open: nothing happens
    }
}

}  // namespace
}  // namespace zelvora
