#pragma once
// What a window does when its web process ended or hangs. The window has no title bar, so
// without a working page it is an area with no control at all. After an end the page is loaded
// again at once while the reload budget allows, and after that the player is asked whether to
// load it again or to close the launcher. A page that has not responded for kHangLimit gets the
// same question: "load again" ends the hung web process and loads the page again; a page that
// responds again before an answer takes the question back. A reload the player asked for takes
// nothing from the budget, so a page that keeps bringing its process down is loaded again only
// on a click, and ends far apart still reload by themselves.

#include "shell/webkit/reload_budget.hpp"
#include "shell/webkit/reload_question.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zelvora {

class PageRecovery {
public:
    using Clock = std::function<ReloadBudget::TimePoint()>;
    struct Actions {
        std::function<void()> reload;           // loads the window's page again
        std::function<void()> close;            // ends the launcher as the page's close button does
        std::function<void()> end_web_process;  // ends the window's (hung) web process
    };
    // How long a page may not respond before the player is asked.
    static constexpr std::chrono::seconds kHangLimit{5};

    // `clock` times the ends of the web process for the reload budget; `hang_clock` how long the
    // page has not responded (the same clock when none is given).
    PageRecovery(std::unique_ptr<ReloadQuestion> question, Actions actions, Clock clock, Clock hang_clock = {});
    PageRecovery(const PageRecovery&) = delete;
    PageRecovery& operator=(const PageRecovery&) = delete;

    // On the main thread, each time the window's web process ended (not when this object ended
    // it). While a question is open an end changes nothing: the player's answer decides.
    void web_process_ended();

    // On the main thread, when the web process stops or starts responding again.
    void responsiveness_changed(bool responsive);
    // On the main thread, now and then while the page does not respond: asks once it has not
    // responded for kHangLimit.
    void tick();
    // Whether the page does not respond (tick() has something to watch).
    bool unresponsive() const { return unresponsive_since_.has_value(); }

private:
    void ask(ReloadReason reason);
    void answered(ReloadChoice choice);

    Actions actions_;
    Clock clock_;
    Clock hang_clock_;
    ReloadBudget budget_;
    std::optional<ReloadBudget::TimePoint> unresponsive_since_;
    std::optional<ReloadReason> asking_;  // the open question's reason
    // Last, so it goes first: an open question never answers into a half-destroyed object.
    std::unique_ptr<ReloadQuestion> question_;
};

}  // namespace zelvora
