// The page as the launcher serves it, without a window: the built-in asset table behind the
// shell's loopback page server on 127.0.0.1. The page tests and the page benchmark drive it in
// a browser; opened by hand, a browser shows the page's design preview.
//
//   page_server [PORT]     (default: any free port)
//
// Prints one line of JSON, {"origin": "http://127.0.0.1:PORT", "site_origin": "..."}, once it
// listens, and ends when its standard input closes (so it never outlives its caller) or on
// SIGINT or SIGTERM.

#include "build_config.hpp"
#include "config/app_config/app_config.hpp"
#include "config/assets/asset_table.hpp"
#include "shell/page_server/asset_page_files.hpp"
#include "shell/page_server/loopback_server.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <glib-unix.h>
#include <iostream>
#include <memory>
#include <string>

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

int main(int argc, char** argv) {
    using namespace zelvora;
    unsigned long port = 0;
    if (argc > 2 || (argc == 2 && ((port = std::strtoul(argv[1], nullptr, 10)) == 0 || port > 65535))) {
        std::cerr << "usage: page_server [PORT]\n";
        return 2;
    }
    auto files = std::make_unique<AssetPageFiles>(ASSET_TABLE, std::string(kContentSecurityPolicy));
    auto server = LoopbackServer::start(std::move(files), static_cast<std::uint16_t>(port));
    if (!server.ok()) {
        std::cerr << "page_server: " << server.error() << "\n";
        return 1;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_fd_add(0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), quit_on_input_end, loop);
    g_unix_signal_add(SIGTERM, quit_on_signal, loop);
    g_unix_signal_add(SIGINT, quit_on_signal, loop);

    const nlohmann::json ready{{"origin", (*server)->origin()}, {"site_origin", build::SITE_ORIGIN}};
    std::cout << ready.dump() << std::endl;

    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
