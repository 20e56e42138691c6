// The self-update's download of a largest allowed launcher (64 MiB) from a local HTTPS server:
// time, throughput, and the peak memory it adds to the launcher's process. The download is
// streamed, so the figure should not grow with the file. The server runs in a child process of
// its own, so its copies of the reply do not count.

#include "common/http/http_client.hpp"
#include "engine/hashing/sha256.hpp"
#include "launcher/release/release.hpp"
#include "launcher/self_update/self_update.hpp"
#include "launcher/support/release_signer.hpp"
#include "support/https_test_server.hpp"
#include "support/peak_memory.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace zelvora;
namespace fs = std::filesystem;

constexpr std::uint64_t kSize = MAX_LAUNCHER_SIZE;

class NoStart final : public ExecutableStarter {
public:
    // Both starts report done without running anything, so replace_running_launcher can finish
    // inside this process.
    Status<StartError> start(const fs::path&) override { return done; }
    Status<> start_elevated(const fs::path&) override { return done; }
};

struct ServerInfo {
    std::string origin, ca_pem, public_key;
};

// Sends the text as its decimal length, a newline, then its bytes: "abc" goes out as "3\nabc".
// read_framed reads back exactly this frame.
bool write_all(int fd, const std::string& text) {
    const std::string framed = std::to_string(text.size()) + "\n" + text;
    return ::write(fd, framed.data(), framed.size()) == static_cast<ssize_t>(framed.size());
}

// Gives an empty string when the length cannot be parsed or fewer bytes than announced arrive.
std::string read_framed(FILE* in) {
    std::size_t size = 0;
    if (std::fscanf(in, "%zu\n", &size) != 1) return {};
    std::string text(size, '\0');
    if (std::fread(text.data(), 1, size, in) != size) return {};
    return text;
}

// The child: serves the release and the executable until the parent closes its end of the pipe.
[[noreturn]] void serve(int to_parent, int from_parent) {
    test_support::HttpsTestServer server;
    test_support::ReleaseSigner signer;
    const test_support::ScriptedReply executable = test_support::ScriptedReply::pattern(kSize, 64 * 1024);
    // The signed description carries the executable's size and SHA-256, so the launcher's check of
    // the download matches the body served below.
    server.route(
        "/downloads/zelvora-updater-release.json",
        test_support::ScriptedReply::text(200, signer.description("9.0.0", kSize, sha256_hex(executable.body()))));
    server.route("/downloads/Launcher.exe", executable);
    write_all(to_parent, server.origin());
    write_all(to_parent, server.ca_pem());
    write_all(to_parent, signer.public_key());
    char byte;
    // Blocks until the parent closes its write end (read returns 0) or the read fails.
    while (::read(from_parent, &byte, 1) > 0) {}
    server.stop();
    // std::_Exit skips the atexit handlers and static destructors copied from the parent by fork.
    std::_Exit(0);
}

}  // namespace

int main() {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return 1;
    const pid_t child = ::fork();
    // Each side closes the pipe ends it does not use; if the child kept down[1] open, its read
    // would never see end of file.
    if (child == 0) {
        ::close(up[0]);
        ::close(down[1]);
        serve(up[1], down[0]);
    }
    ::close(up[1]);
    ::close(down[0]);
    FILE* from_child = ::fdopen(up[0], "r");
    // The three frames arrive in the order serve writes them: origin, CA, public key.
    ServerInfo info{read_framed(from_child), read_framed(from_child), read_framed(from_child)};
    if (info.origin.empty()) return 1;

    const fs::path folder = fs::temp_directory_path() / ("zelvora-self-update-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path launcher = folder / "Launcher";
    // A 1 MiB file of 'o' bytes plays the current launcher that the download replaces.
    std::ofstream(launcher, std::ios::binary) << std::string(1 << 20, 'o');

    NoStart starter;
    SelfUpdateEnvironment env;
    env.site.origin = info.origin;
    env.site.http = default_http_settings();
    env.site.http.extra_ca_pem = info.ca_pem;
    env.site.trust = {info.public_key, std::string(test_support::kTestSignatureContext), "0.2.10"};
    // The swap targets this file in the temporary folder, never the running benchmark binary.
    env.executable_path = [&]() -> Result<fs::path> { return launcher; };
    env.starter = &starter;
    // The request to exit is ignored, so this process lives on to print its figures.
    env.request_exit = [](int) {};

    bench::reset_peak_memory();
    // The growth is peak minus this baseline, clamped at zero below.
    const std::uint64_t before = bench::peak_memory_bytes();
    const auto start = std::chrono::steady_clock::now();
    auto updated = replace_running_launcher(env);
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t peak = bench::peak_memory_bytes();

    // Cleanup and stopping the server come before the result check, so a failed run leaves neither
    // behind.
    fs::remove_all(folder);
    ::close(down[1]);
    ::waitpid(child, nullptr, 0);
    if (!updated) {
        std::fprintf(stderr, "self-update failed: %s\n", updated.error().c_str());
        return 1;
    }
    // kSize >> 20 prints 64 for 64 MiB; throughput divides by 1e6, so 67,108,864 bytes in 0.5 s
    // prints 134 MB/s.
    std::printf("self_update: %llu MiB fetched, verified and swapped in %.0f ms (%.0f MB/s); peak memory +%.1f MiB\n",
                static_cast<unsigned long long>(kSize >> 20), elapsed * 1000, kSize / elapsed / 1e6,
                static_cast<double>(peak > before ? peak - before : 0) / (1 << 20));
    return 0;
}
