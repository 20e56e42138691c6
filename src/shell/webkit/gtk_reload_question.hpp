#pragma once
// The reload question on GTK: a message dialog with the product caption, modal over the window
// whose page stopped working or responding, in Ukrainian and English like the start-up error box. Escape and
// the window manager's close answer "load again", the choice that loses nothing.

#include "shell/webkit/reload_question.hpp"

#include <memory>
#include <string_view>

typedef struct _GtkDialog GtkDialog;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace zelvora {

class GtkAppWindow;

inline constexpr std::string_view kReloadQuestionText =
    "Сторінка лаунчера ZELVORA кілька разів перестала працювати.\n"
    "The ZELVORA launcher page stopped working several times.\n"
    "\n"
    "Завантажити сторінку знову чи закрити лаунчер?\n"
    "Load the page again or close the launcher?";
inline constexpr std::string_view kNotRespondingQuestionText =
    "Сторінка лаунчера ZELVORA не відповідає.\n"
    "The ZELVORA launcher page is not responding.\n"
    "\n"
    "Завантажити сторінку знову чи закрити лаунчер?\n"
    "Load the page again or close the launcher?";
// Button labels; the underscore marks the key that presses the button with Alt.
inline constexpr std::string_view kLoadAgainLabel = "Завантажити знову / _Load again";
inline constexpr std::string_view kCloseLabel = "Закрити / _Close";

class GtkReloadQuestion final : public ReloadQuestion {
public:
    // Takes a reference on `parent`, the window the question belongs to.
    explicit GtkReloadQuestion(GtkWindow* parent);
    ~GtkReloadQuestion() override;
    GtkReloadQuestion(const GtkReloadQuestion&) = delete;
    GtkReloadQuestion& operator=(const GtkReloadQuestion&) = delete;

    void ask(ReloadReason reason, std::function<void(ReloadChoice)> answer) override;
    void withdraw() override;

    // The open dialog, or null; for tests.
    GtkDialog* dialog() const;

private:
    static void responded(GtkDialog* dialog, int response, void* self);
    void close_dialog();

    GtkWindow* parent_;
    GtkWidget* dialog_ = nullptr;  // a reference of ours while it is open
    unsigned long response_handler_ = 0;
    std::function<void(ReloadChoice)> answer_;
};

// The question for a window of the shell.
std::unique_ptr<ReloadQuestion> gtk_reload_question(GtkAppWindow& window);

}  // namespace zelvora
