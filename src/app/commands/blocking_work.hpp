#pragma once
// Blocking work of a task command (hashing a folder, waiting for the folder dialog, starting the
// game). Every task has a thread of its own (see TaskRunner), so the work runs right there; what
// the work throws becomes the command's error text instead of ending the program.

#include "common/result/result.hpp"

#include <exception>
#include <string>
#include <string_view>

namespace zelvora {

// `what` names the work in the text: "the check failed unexpectedly: …".
template <class Work>
auto run_blocking(std::string_view what, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::exception& error) {
        return fail(std::string(what) + " failed unexpectedly: " + error.what());
    } catch (...) {
        return fail(std::string(what) + " failed unexpectedly");
    }
}

}  // namespace zelvora
