#pragma once
// The question a window puts to the player once its page stopped working too often to be loaded
// again by itself: load it again, or close the launcher. An interface, so that what leads to it
// is tested without a display.

#include <functional>

namespace zelvora {

enum class ReloadChoice { LoadAgain, Close };

class ReloadQuestion {
public:
    virtual ~ReloadQuestion() = default;
    // Shows the question and returns at once; `answer` runs once, on the main thread, with the
    // player's choice. A question destroyed before it is answered leaves the screen unanswered.
    virtual void ask(std::function<void(ReloadChoice)> answer) = 0;
};

}  // namespace zelvora
