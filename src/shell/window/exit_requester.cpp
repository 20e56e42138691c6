/*
 * Queues the exit code; the main-thread job calls quit only while it is set.
 */
#include "shell/window/exit_requester.hpp"

namespace zelvora {

bool ExitRequester::request(int code) const {
    if (!target_) return false;
    return poster_.post([target = target_, code] {
        if (target->quit) target->quit(code);
    });
}

}  // namespace zelvora
