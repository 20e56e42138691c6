#include "shell/webkit/page_recovery.hpp"

namespace zelvora {

PageRecovery::PageRecovery(std::unique_ptr<ReloadQuestion> question, Actions actions, Clock clock, Clock hang_clock)
    : actions_(std::move(actions)),
      clock_(std::move(clock)),
      hang_clock_(hang_clock ? std::move(hang_clock) : clock_),
      question_(std::move(question)) {}

void PageRecovery::web_process_ended() {
    // The process that did not respond is gone; the next one is watched afresh.
    unresponsive_since_.reset();
    if (asking_) {
        // The open question stays for the answer; a process that is gone can no longer take it
        // back by responding.
        asking_ = ReloadReason::StoppedWorking;
        return;
    }
    if (budget_.take(clock_())) {
        actions_.reload();
        return;
    }
    ask(ReloadReason::StoppedWorking);
}

void PageRecovery::responsiveness_changed(bool responsive) {
    if (!responsive) {
        if (!unresponsive_since_) unresponsive_since_ = hang_clock_();
        return;
    }
    unresponsive_since_.reset();
    if (asking_ == ReloadReason::NotResponding) {
        asking_.reset();
        question_->withdraw();
    }
}

void PageRecovery::tick() {
    if (!unresponsive_since_ || asking_) return;
    if (hang_clock_() - *unresponsive_since_ < kHangLimit) return;
    ask(ReloadReason::NotResponding);
}

void PageRecovery::ask(ReloadReason reason) {
    asking_ = reason;
    question_->ask(reason, [this](ReloadChoice choice) { answered(choice); });
}

void PageRecovery::answered(ReloadChoice choice) {
    const auto reason = asking_;
    asking_.reset();
    if (choice == ReloadChoice::Close) {
        actions_.close();
        return;
    }
    if (reason == ReloadReason::NotResponding) {
        // A hung process never takes a reload: it is ended first. That end is ours and takes
        // nothing from the budget.
        unresponsive_since_.reset();
        actions_.end_web_process();
    }
    actions_.reload();
}

}  // namespace zelvora
