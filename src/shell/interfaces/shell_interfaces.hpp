#pragma once
// What the program asks of the window shell, as interfaces: the shell on WebKitGTK implements
// them, tests use fakes. Nothing here includes a GUI header.

#include "common/result/result.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zelvora {

// The failure of a scale factor that is not a positive number.
inline constexpr std::string_view kInvalidScaleFactorText = "invalid scale factor";

// The one window of the program. Operations are called on the main thread.
class AppWindow {
public:
    virtual ~AppWindow() = default;
    // Content area in device (physical) pixels.
    virtual Status<> set_content_size(int width, int height) = 0;
    virtual Status<> centre() = 0;
    virtual Result<double> scale_factor() = 0;
    virtual Status<> set_zoom(double zoom) = 0;
    // Called on the main thread with the new factor whenever the display's scale factor changes.
    virtual void on_scale_factor_changed(std::function<void(double)> listener) = 0;
    virtual Status<> show() = 0;
    virtual Status<> close() = 0;
    virtual Status<> minimize() = 0;
};

// Events to the page. Safe from any thread; events and answers reach the page in the order
// they were sent, so an operation's last event arrives before its answer.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, std::string json_payload) = 0;
};

// The answer to one command call. Safe from any thread; the first answer counts.
class CommandReply {
public:
    virtual ~CommandReply() = default;
    virtual void resolve(std::string json_value) = 0;
    virtual void reject(std::string error_text) = 0;
    // The event that a page which took the caller's place is sent instead of the answer, when the
    // caller's page is gone by the time the answer is delivered (its web process ended, or it was
    // loaded again, while the command ran). Set before the answer; without it such an answer is
    // dropped.
    virtual void set_event_for_next_page(std::string /*event*/, std::string /*json_payload*/) {}
};

struct CommandCall {
    std::string name;
    nlohmann::json args;  // the page's argument object (null when none was sent)
    std::shared_ptr<CommandReply> reply;
    AppWindow* window = nullptr;  // the window that sent the call
};

// The error of a call whose name is no command.
inline std::string command_not_found_text(std::string_view name) {
    return "command " + std::string(name) + " not found";
}

}  // namespace zelvora
