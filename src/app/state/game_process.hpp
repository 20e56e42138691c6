#pragma once
// A game client that this launcher started: the platform's child process. The shared state
// only keeps the list and asks each entry whether its process is gone.

#include "platform/processes/process_starter.hpp"

namespace zelvora {

using GameProcess = ChildProcess;

}  // namespace zelvora
