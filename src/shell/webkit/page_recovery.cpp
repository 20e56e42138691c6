#include "shell/webkit/page_recovery.hpp"

namespace zelvora {

PageRecovery::PageRecovery(std::unique_ptr<ReloadQuestion> question, Actions actions, Clock clock)
    : actions_(std::move(actions)), clock_(std::move(clock)), question_(std::move(question)) {}

void PageRecovery::web_process_ended() {
    if (asking_) return;
    if (budget_.take(clock_())) {
        actions_.reload();
        return;
    }
    asking_ = true;
    question_->ask([this](ReloadChoice choice) { answered(choice); });
}

void PageRecovery::answered(ReloadChoice choice) {
    asking_ = false;
    if (choice == ReloadChoice::Close)
        actions_.close();
    else
        actions_.reload();
}

}  // namespace zelvora
