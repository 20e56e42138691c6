// The GTK folder picker under a display (scripts/with-display): the dialog is shown on the main
// thread while the asking thread waits, and its answer, a cancel, or a shell that is gone
// reaches that thread.

#include "shell/window/gtk_folder_picker.hpp"

#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <future>

namespace zelvora {
namespace {

using Answer = Result<std::optional<std::filesystem::path>>;

class GtkFolderPickerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display"; }

    // Runs the main loop until the folder dialog is up; null after about 20 s.
    static GtkFileChooser* wait_for_dialog() {
        for (int i = 0; i < 4000; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) {}
            GList* windows = gtk_window_list_toplevels();
            GtkFileChooser* found = nullptr;
            for (GList* it = windows; it != nullptr; it = it->next) {
                if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
                    found = GTK_FILE_CHOOSER(it->data);
                }
            }
            g_list_free(windows);
            if (found) return found;
            g_usleep(5'000);
        }
        return nullptr;
    }

    // Runs the main loop until the asking thread has its answer.
    static Answer wait_for(std::future<Answer>& answer) {
        while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            while (g_main_context_iteration(nullptr, FALSE)) {}
        }
        return answer.get();
    }
};

TEST_F(GtkFolderPickerTest, TheChosenFolderReachesTheWaitingThread) {
    testing::ScratchFolder scratch;
    MainQueue queue;
    GtkFolderPicker picker(queue.poster());
    auto answer = std::async(std::launch::async, [&] { return picker.choose_folder(); });
    GtkFileChooser* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gtk_file_chooser_get_action(dialog), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), nullptr);
    ASSERT_TRUE(gtk_file_chooser_set_current_folder(dialog, scratch.path().c_str()));
    // The dialog takes the folder in once it has loaded it.
    bool shown = false;
    for (int i = 0; i < 4000 && !shown; ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {}
        gchar* current = gtk_file_chooser_get_filename(dialog);
        shown = current != nullptr && scratch.path() == current;
        g_free(current);
        if (!shown) g_usleep(5'000);
    }
    ASSERT_TRUE(shown);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    Answer chosen = wait_for(answer);
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    EXPECT_EQ(*chosen, std::optional<std::filesystem::path>(scratch.path()));
}

TEST_F(GtkFolderPickerTest, ACancelAnswersNothing) {
    MainQueue queue;
    GtkFolderPicker picker(queue.poster());
    auto answer = std::async(std::launch::async, [&] { return picker.choose_folder(); });
    GtkFileChooser* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);  // the close box
    Answer chosen = wait_for(answer);
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    EXPECT_EQ(*chosen, std::nullopt);
}

TEST_F(GtkFolderPickerTest, AShellThatIsGoneAnswersAnError) {
    auto queue = std::make_unique<MainQueue>();
    GtkFolderPicker picker(queue->poster());
    queue.reset();  // the queue drops what it is given from now on
    Answer chosen = picker.choose_folder();
    ASSERT_FALSE(chosen.ok());
    EXPECT_EQ(chosen.error(), kFolderDialogGoneText);
}

}  // namespace
}  // namespace zelvora
