#include "launcher/self_update/system_executable_starter.hpp"

#include "platform/processes/spawn_detached.hpp"

namespace zelvora {

Status<StartError> SystemExecutableStarter::start(const std::filesystem::path& executable) {
    auto started = spawn_detached(executable);
    if (!started) return fail(StartError{started.error().description(), false});
    return done;
}

Status<> SystemExecutableStarter::start_elevated(const std::filesystem::path&) {
    return fail("elevation is not available on this system");
}

}  // namespace zelvora
