#pragma once
// Starting the new launcher executable. The system's starter sits behind an interface; the
// retry with elevation when the system demands it is portable and tested with a fake.

#include "common/result/result.hpp"

#include <filesystem>
#include <string>

namespace zelvora {

struct StartError {
    std::string text;                 // the system's error text
    bool elevation_required = false;  // the system refused only for want of elevation
};

class ExecutableStarter {
public:
    virtual ~ExecutableStarter() = default;
    // Starts the executable with no arguments, the program's working folder, environment and
    // standard streams, and does not wait for it.
    virtual Status<StartError> start(const std::filesystem::path& executable) = 0;
    // Starts it again through the system's elevation prompt.
    virtual Status<> start_elevated(const std::filesystem::path& executable) = 0;
};

// A plain start; when the system answers that elevation is required, a start through the
// elevation prompt. The result is the error text of the start that decided it.
Status<> start_process_with_runas(ExecutableStarter& starter, const std::filesystem::path& executable);

}  // namespace zelvora
