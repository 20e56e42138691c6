// The page as the launcher serves it, for the page tests: the built-in asset table behind the
// shell's loopback page server on 127.0.0.1, without a window.
//
//   zelvora-page-test-server
//
// Prints one line of JSON, {"origin": "http://127.0.0.1:PORT", "site_origin": "..."}, once it
// listens, and ends when its standard input closes (so it never outlives the test).

#include "config/app_config/app_config.hpp"
#include "config/assets/asset_table.hpp"
#include "shell/webkit/asset_page_files.hpp"
#include "shell/webkit/loopback_server.hpp"

#include "build_config.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

gboolean quit_on_input_end(gint fd, GIOCondition, gpointer loop) {
    char buffer[256];
    if (read(fd, buffer, sizeof buffer) > 0) return G_SOURCE_CONTINUE;
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

gboolean quit_on_signal(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main() {
    using namespace zelvora;
    auto files = std::make_unique<AssetPageFiles>(ASSET_TABLE, std::string(kContentSecurityPolicy));
    auto server = LoopbackServer::start(std::move(files), 0);
    if (!server.ok()) {
        std::cerr << "page test server: " << server.error() << "\n";
        return 1;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_fd_add(0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), quit_on_input_end, loop);
    g_unix_signal_add(SIGTERM, quit_on_signal, loop);
    g_unix_signal_add(SIGINT, quit_on_signal, loop);

    const nlohmann::json ready{{"origin", (*server)->origin()}, {"site_origin", build::kSiteOrigin}};
    std::cout << ready.dump() << std::endl;

    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
