#pragma once
// What a window does when its web process ended. The window has no title bar, so without its
// page it is a dark area with no control at all: the page is loaded again at once while the
// reload budget allows, and after that the player is asked whether to load it again or to close
// the launcher. A reload the player asked for takes nothing from the budget, so a page that
// keeps bringing its process down is loaded again only on a click, and ends far apart still
// reload by themselves.

#include "shell/webkit/reload_budget.hpp"
#include "shell/webkit/reload_question.hpp"

#include <functional>
#include <memory>

namespace zelvora {

class PageRecovery {
public:
    using Clock = std::function<ReloadBudget::TimePoint()>;
    struct Actions {
        std::function<void()> reload;  // loads the window's page again
        std::function<void()> close;   // ends the launcher as the page's close button does
    };

    PageRecovery(std::unique_ptr<ReloadQuestion> question, Actions actions, Clock clock);
    PageRecovery(const PageRecovery&) = delete;
    PageRecovery& operator=(const PageRecovery&) = delete;

    // On the main thread, each time the window's web process ended. While the question is open
    // an end changes nothing: the player's answer decides.
    void web_process_ended();

private:
    void answered(ReloadChoice choice);

    Actions actions_;
    Clock clock_;
    ReloadBudget budget_;
    bool asking_ = false;
    // Last, so it goes first: an open question never answers into a half-destroyed object.
    std::unique_ptr<ReloadQuestion> question_;
};

}  // namespace zelvora
