#pragma once
// The system's process starter. Linux has no elevation prompt and the launcher never asks for
// root, so a start is never refused for want of elevation.

#include "launcher/self_update/process_start.hpp"

namespace zelvora {

class SystemExecutableStarter final : public ExecutableStarter {
public:
    Status<StartError> start(const std::filesystem::path& executable) override;
    Status<> start_elevated(const std::filesystem::path& executable) override;
};

}  // namespace zelvora
