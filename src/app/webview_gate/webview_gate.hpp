#pragma once
// The web-view runtime gate, the first step of start-up: the window needs the WebView2 runtime,
// so without it the user is offered its installer (stored in the program), and the program
// ends unless the runtime is there afterwards.

#include "app/webview_gate/gate_environment.hpp"

namespace zelvora {

// True when the runtime's version query succeeds with a text that is not blank.
bool webview2_available(GateEnvironment& environment);

// True when start-up may go on; false when the program must end (the user has been told).
bool ensure_webview2(GateEnvironment& environment);

}  // namespace zelvora
