#include "launcher/self_update/system_executable_starter.hpp"

#include "platform/processes/spawn_detached.hpp"

#include <cerrno>
#include <chrono>
#include <thread>

namespace zelvora {

Status<StartError> SystemExecutableStarter::start(const std::filesystem::path& executable) {
    // The new file was written through a descriptor of ours; a child that another thread forks at
    // that moment holds a copy until its own exec, and the kernel refuses to run a file open for
    // writing (ETXTBSY). That passes within milliseconds.
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
        auto started = spawn_detached(executable);
        if (started) return done;
        if (started.error().os_code() != ETXTBSY || attempt == kAttempts) {
            return fail(StartError{started.error().description(), false});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Status<> SystemExecutableStarter::start_elevated(const std::filesystem::path&) {
    return fail("elevation is not available on this system");
}

}  // namespace zelvora
