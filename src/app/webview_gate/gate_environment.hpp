#pragma once
// What the web-view runtime gate needs from the system, so that its steps run the same over
// the real desktop and over a test's fake.

#include "common/result/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

// A task dialog with a main instruction, a content text, command links and a footer.
struct TaskDialogRequest {
    struct CommandLink {
        int id = 0;
        // The caption line, a line feed, then the note shown under it.
        std::string text;
    };

    std::string title;
    std::string main_instruction;
    std::string content;
    std::vector<CommandLink> links;
    int default_link = 0;
    std::string footer;
    // Width in dialog units (a quarter of the average character width).
    int width = 0;
};

class GateEnvironment {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~GateEnvironment() = default;

    // The installed runtime's version text as its loader reports it; an error when the query fails.
    virtual Result<std::string> runtime_version() = 0;

    // The user's default user-interface language as a Windows language identifier.
    virtual std::uint16_t ui_language() = 0;

    // Shows the dialog modally, with the program's icon when it loads (else the information
    // icon). Answers the id of the link that closed it, or kDialogCancelled for Escape and the
    // close box; an error when the dialog could not be shown at all.
    virtual Result<int> show_task_dialog(const TaskDialogRequest& request) = 0;

    // A modal message box with the product caption; true when the user answered Yes.
    virtual bool message_box(std::string_view text, unsigned style) = 0;

    // A new folder of our own in the system's temporary folder.
    virtual Result<std::filesystem::path> create_temp_folder() = 0;
    // Writes the stored bootstrapper, whole, as a new executable file.
    virtual Status<> write_bootstrapper(const std::filesystem::path& file) = 0;
    // Starts the program with these arguments and waits for it to end; its exit code, or the
    // process facility's error when it could not be started.
    virtual Result<std::uint32_t> run_and_wait(const std::filesystem::path& program,
                                               std::span<const std::string> arguments) = 0;
    // Removes the folder with everything in it; failures are silent.
    virtual void remove_folder(const std::filesystem::path& folder) = 0;

    virtual Clock::time_point now() = 0;
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;

    // Opens the address in the default browser; whether that worked does not matter here.
    virtual void open_in_browser(std::string_view url) = 0;
};

}  // namespace zelvora
