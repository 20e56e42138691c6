#pragma once
// The question a window puts to the player once its page stopped working too often to be loaded
// again by itself, or stopped responding: load it again, or close the launcher. An interface, so
// that what leads to it is tested without a display.

#include <functional>

namespace zelvora {

enum class ReloadChoice { LoadAgain, Close };

// Why the player is asked; it decides the question's text.
enum class ReloadReason {
    StoppedWorking,  // the web process ended again and again
    NotResponding,   // the web process hangs
};

class ReloadQuestion {
public:
    virtual ~ReloadQuestion() = default;
    // Shows the question and returns at once; `answer` runs once, on the main thread, with the
    // player's choice. A question destroyed before it is answered leaves the screen unanswered.
    virtual void ask(ReloadReason reason, std::function<void(ReloadChoice)> answer) = 0;
    // Takes an open question off the screen without an answer; nothing when none is open.
    virtual void withdraw() = 0;
};

}  // namespace zelvora
