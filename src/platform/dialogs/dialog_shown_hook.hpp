#pragma once
// For tests: code that runs once a dialog is on screen, to answer it as a user would.

#include <functional>

typedef struct _GtkDialog GtkDialog;

namespace zelvora {

using DialogShownHook = std::function<void(GtkDialog*)>;

}  // namespace zelvora
