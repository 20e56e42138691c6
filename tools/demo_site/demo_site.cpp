// The local demo site that scripts/run starts when no other site is configured: HTTPS on
// 127.0.0.1 with its own certificate authority, serving a demo client's catalogue and objects
// under "/updater/" and again under "/mirror/" as a second source.
//
// It also answers the launcher's own requests: server statistics, and the release description
// with the executable of a newer launcher when a release folder is given.
//
// demo_site --pki DIR [--port N] [--init] [--release DIR] [--game FILE] [--object-delay-ms N]
//           [--hold-objects GATE]
//   --port N listens on 127.0.0.1:N (default 48443); 0 takes a free port that the system
//   chooses. The origin is printed ("demo site: https://127.0.0.1:N") once the port is ours.
//   --pki DIR keeps ca.pem, server.pem and server.key between runs (made on first use), so the
//   launcher built to trust ca.pem keeps working. --init only makes them and exits.
//   --release DIR holds zelvora-updater-release.json and Launcher.exe; without it, or when
//   either is missing, both answer 404 (no newer launcher).
//   --game serves FILE as "system/l2.exe", listed with its own size and SHA-256: a stand-in
//   game (scripts/run gives demo_game, the tests a script). For tests: --object-delay-ms holds
//   every object's answer back that long, so an update takes a while. --hold-objects GATE holds
//   every object's answer halfway while the file GATE exists (object_hold.hpp), so a test can act
//   in the middle of a transfer and then let it go by removing the file; a GATE that lists
//   digests holds only those objects.

#include "demo_site/demo_client.hpp"
#include "demo_site/demo_launcher.hpp"
#include "demo_site/object_hold.hpp"
#include "support/test_pki.hpp"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

httplib::SSLServer* running_server = nullptr;
std::atomic<bool> stopping{false};

void stop_on_signal(int) {
    stopping = true;
    if (running_server) running_server->stop();
}

constexpr const char* kUsage =
    "usage: demo_site --pki DIR [--port N] [--init] [--release DIR] [--game FILE] [--object-delay-ms N] "
    "[--hold-objects GATE]\n";

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void ensure_pki(const fs::path& dir) {
    if (fs::exists(dir / "ca.pem") && fs::exists(dir / "server.pem") && fs::exists(dir / "server.key")) return;
    fs::create_directories(dir);
    const auto pki = zelvora::test_support::make_test_pki();
    write_text(dir / "ca.pem", pki.ca_pem);
    write_text(dir / "server.pem", pki.leaf_cert_pem);
    write_text(dir / "server.key", pki.leaf_key_pem);
    fs::permissions(dir / "server.key", fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path pki_dir;
    int port = 48443;
    bool init_only = false;
    std::optional<std::string> game;
    int object_delay_ms = 0;
    fs::path release_dir;
    fs::path hold_gate;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pki" && i + 1 < argc) {
            pki_dir = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            port = std::stoi(argv[++i]);
        } else if (arg == "--release" && i + 1 < argc) {
            release_dir = argv[++i];
        } else if (arg == "--init") {
            init_only = true;
        } else if (arg == "--game" && i + 1 < argc) {
            std::ifstream in(argv[++i], std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            if (!in) {
                std::fprintf(stderr, "demo site: cannot read %s\n", argv[i]);
                return 2;
            }
            game = content.str();
        } else if (arg == "--object-delay-ms" && i + 1 < argc) {
            object_delay_ms = std::stoi(argv[++i]);
        } else if (arg == "--hold-objects" && i + 1 < argc) {
            hold_gate = argv[++i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (pki_dir.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ensure_pki(pki_dir);
    if (init_only) return 0;

    httplib::SSLServer server((pki_dir / "server.pem").c_str(), (pki_dir / "server.key").c_str());
    if (!server.is_valid()) {
        std::fprintf(stderr, "demo site: the certificate in %s cannot be used\n", pki_dir.c_str());
        return 1;
    }
    // A busy machine can leave a client unscheduled for seconds between the steps of its TLS
    // handshake; the server's read limit also bounds the handshake, so a short one drops the
    // connection under the client that thinks it is already connected.
    server.set_read_timeout(60, 0);
    server.set_write_timeout(60, 0);
    // The port must be ours alone: without SO_REUSEPORT (cpp-httplib's default) a second
    // listener on it is refused instead of sharing the connections with whatever holds it.
    server.set_socket_options([](int socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Port 0 lets the system choose; the catalogue names the port, so it is known first.
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            std::fprintf(stderr, "demo site: cannot listen on 127.0.0.1\n");
            return 1;
        }
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        std::fprintf(stderr, "demo site: cannot listen on 127.0.0.1:%d (is another program using the port?)\n", port);
        return 1;
    }
    const std::string origin = "https://127.0.0.1:" + std::to_string(port);
    const zelvora::demo::DemoClient client = zelvora::demo::make_demo_client(origin + "/mirror/", game);
    const zelvora::demo::ObjectHold hold(hold_gate, stopping);

    server.Get("/updater/manifest.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(client.catalogue_json, "application/json");
    });
    server.Get(R"(/(updater|mirror)/objects/([0-9a-f]{64}))", [&](const httplib::Request& req, httplib::Response& res) {
        auto object = client.objects.find(req.matches[2]);
        if (object == client.objects.end()) {
            res.status = 404;
            return;
        }
        if (object_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(object_delay_ms));
        hold.serve(object->first, object->second, res);
    });

    std::atomic<std::uint64_t> stats_requests{0};
    server.Get("/api/corvel/launcher-stats", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(zelvora::demo::demo_stats_json(stats_requests++), "application/json");
    });
    const std::optional<zelvora::demo::DemoRelease> release =
        release_dir.empty() ? std::nullopt : zelvora::demo::load_demo_release(release_dir);
    server.Get("/downloads/zelvora-updater-release.json", [&](const httplib::Request&, httplib::Response& res) {
        if (!release) {
            res.status = 404;
            return;
        }
        res.set_content(release->description, "application/json");
    });
    server.Get("/downloads/Launcher.exe", [&](const httplib::Request&, httplib::Response& res) {
        if (!release) {
            res.status = 404;
            return;
        }
        res.set_content(release->executable, "application/octet-stream");
    });

    running_server = &server;
    std::signal(SIGINT, stop_on_signal);
    std::signal(SIGTERM, stop_on_signal);
    // Printed only once the port is ours: scripts/run waits for this line.
    std::printf("demo site: %s\n", origin.c_str());
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
