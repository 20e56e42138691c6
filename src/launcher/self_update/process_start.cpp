/*
 * Starts an executable, and retries once through the elevation prompt when the plain start was
 * refused only for lack of elevation.
 */
#include "launcher/self_update/process_start.hpp"

namespace zelvora {

Status<> start_process_with_runas(ExecutableStarter& starter, const std::filesystem::path& executable) {
    auto started = starter.start(executable);
    if (started) return done;
    if (!started.error().elevation_required) return fail(std::move(started).error().text);
    return starter.start_elevated(executable);
}

}  // namespace zelvora
