// Times the update run against the curl command line on the same objects from a loopback HTTPS
// server: a client of about 1 GiB in 200 files and one of 5,000 small files. Each side writes
// into an empty folder and pays for durability: the run flushes every file before moving it
// into place, the curl side ends with `sync` on the files it wrote. curl gets one process for
// all the URLs (one connection, HTTP/1.1, the test CA); the URL and output pairs go in through a
// config file, the same options as `-o` pairs without the command line's length limit. Each
// side's best of three rounds counts, the side that goes first alternating. The server runs in
// a child process so that the peak memory measured here is the run's own. The last line is the
// summary; `bench_update FOLDER big|small` measures one client alone.

#include "engine/catalogue/manifest_fetch.hpp"
#include "engine/check/folder_check.hpp"
#include "engine/hashing/sha256.hpp"
#include "engine/records/records.hpp"
#include "engine/update_run/update_run.hpp"
#include "support/https_test_server.hpp"
#include "support/peak_memory.hpp"

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zelvora::Entry;

constexpr std::size_t kBigFiles = 200;
constexpr std::uint64_t kBigTotal = 1ULL << 30;
constexpr std::size_t kSmallFiles = 5'000;
constexpr std::size_t kServerChunk = 1 << 20;
constexpr int kRounds = 3;  // best of each side; the order alternates
constexpr const char* kVersion = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

class NullSink final : public zelvora::ProgressSink {
public:
    void emit_progress(const zelvora::PatchState&) override {}
};

// Incompressible, reproducible content.
std::string make_content(std::uint64_t seed, std::size_t size) {
    std::string content(size, '\0');
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(content.data() + i, &x, 8);
    }
    for (; i < size; ++i) content[i] = static_cast<char>(seed + i);
    return content;
}

struct FileRecipe {
    std::string path;
    std::size_t size;
    std::uint64_t seed;
};

struct Client {
    std::string name;
    std::vector<FileRecipe> recipes;
    std::vector<Entry> entries;
    std::string catalogue;
};

Client describe_big() {
    Client client{"big", {}, {}, {}};
    const std::size_t size = kBigTotal / kBigFiles;
    client.recipes.push_back({"system/l2.exe", size, 1});
    for (std::size_t i = 1; i < kBigFiles; ++i)
        client.recipes.push_back({"Textures/T_" + std::to_string(i) + ".utx", size, 100 + i});
    return client;
}

Client describe_small() {
    Client client{"small", {}, {}, {}};
    client.recipes.push_back({"system/l2.exe", 4'096, 2});
    for (std::size_t i = 1; i < kSmallFiles; ++i) {
        const std::size_t size = 512 + (i * 2'654'435'761ULL) % 7'680;  // 0.5 to 8 KiB
        client.recipes.push_back(
            {"system/small/" + std::to_string(i / 500) + "/S_" + std::to_string(i) + ".int", size, 10'000 + i});
    }
    return client;
}

void describe_catalogue(Client& client) {
    client.catalogue =
        std::string("{\"schema\":1,\"version\":\"") + kVersion + "\",\"launch\":\"system/l2.exe\",\"files\":[";
    for (const FileRecipe& recipe : client.recipes) {
        Entry entry{recipe.path, recipe.size, zelvora::sha256_hex(make_content(recipe.seed, recipe.size))};
        if (!client.entries.empty()) client.catalogue += ',';
        client.catalogue += zelvora::serialize_entry(entry);
        client.entries.push_back(std::move(entry));
    }
    client.catalogue += "],\"sources\":[]}";
}

struct ServerProcess {
    pid_t pid = -1;
    int keep_alive = -1;  // the child serves until this closes
    int port = 0;
    std::string ca_pem;
};

// The child builds every object in memory and serves it until the parent lets go.
[[noreturn]] void serve(const Client& client, int info_fd, int keep_alive_fd) {
    using namespace zelvora::test_support;
    HttpsTestServer server;
    server.route("/updater/manifest.json", ScriptedReply::text(200, client.catalogue));
    for (std::size_t i = 0; i < client.recipes.size(); ++i) {
        const std::string content = make_content(client.recipes[i].seed, client.recipes[i].size);
        ScriptedReply reply;
        for (std::size_t at = 0; at < content.size(); at += kServerChunk)
            reply.chunks.push_back(content.substr(at, kServerChunk));
        server.route("/updater/objects/" + client.entries[i].sha256, std::move(reply));
    }
    const std::string info = std::to_string(server.port()) + "\n" + server.ca_pem();
    if (::write(info_fd, info.data(), info.size()) != static_cast<ssize_t>(info.size())) ::_exit(1);
    ::close(info_fd);
    char byte;
    while (::read(keep_alive_fd, &byte, 1) > 0) {}
    ::_exit(0);
}

ServerProcess start_server(const Client& client) {
    int info[2], keep[2];
    if (::pipe(info) != 0 || ::pipe(keep) != 0) std::abort();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only its own two pipe ends stay open: a copy of another server's keep-alive end would
        // keep that server alive after the parent let go of it.
        const int low = std::min(info[1], keep[0]), high = std::max(info[1], keep[0]);
        ::close_range(3, static_cast<unsigned>(low) - 1, 0);
        ::close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
        ::close_range(static_cast<unsigned>(high) + 1, ~0U, 0);
        serve(client, info[1], keep[0]);
    }
    ::close(info[1]);
    ::close(keep[0]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(info[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    ::close(info[0]);
    ServerProcess server;
    server.pid = pid;
    server.keep_alive = keep[1];
    const auto newline = text.find('\n');
    if (newline == std::string::npos) {
        std::fprintf(stderr, "the server process did not start\n");
        std::exit(1);
    }
    server.port = std::stoi(text.substr(0, newline));
    server.ca_pem = text.substr(newline + 1);
    return server;
}

void stop_server(ServerProcess& server) {
    ::close(server.keep_alive);
    ::waitpid(server.pid, nullptr, 0);
}

int run_program(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The curl command line over one connection, then `sync` on the files it wrote.
double time_curl(const Client& client, const ServerProcess& server, const fs::path& folder, const fs::path& work) {
    const fs::path ca = work / "ca.pem";
    std::ofstream(ca) << server.ca_pem;
    const fs::path config = work / "curl.config";
    {
        std::ofstream out(config);
        for (const Entry& entry : client.entries) {
            out << "url = \"https://127.0.0.1:" << server.port << "/updater/objects/" << entry.sha256 << "\"\n";
            out << "output = \"" << (folder / entry.path).string() << "\"\n";
        }
    }
    std::vector<std::string> sync_args{"sync"};
    for (const Entry& entry : client.entries) sync_args.push_back((folder / entry.path).string());

    const auto start = Clock::now();
    const int fetched = run_program({"curl", "--http1.1", "--cacert", ca.string(), "--silent", "--show-error", "--fail",
                                     "--create-dirs", "--config", config.string()});
    const double fetch_seconds = seconds_since(start);
    const int synced = run_program(sync_args);
    const double seconds = seconds_since(start);
    std::printf("%s curl: fetch %.2f s, sync %.2f s\n", client.name.c_str(), fetch_seconds, seconds - fetch_seconds);
    if (fetched != 0 || synced != 0) {
        std::fprintf(stderr, "curl exited with %d, sync with %d\n", fetched, synced);
        std::exit(1);
    }
    return seconds;
}

struct OursResult {
    double seconds;
    std::uint64_t peak;
};

OursResult time_ours(const zelvora::Manifest& manifest, const zelvora::SiteSettings& site, const fs::path& folder) {
    NullSink sink;
    auto check = zelvora::full_check(folder, manifest, {}, sink);
    if (!check) {
        std::fprintf(stderr, "check failed: %s\n", check.error().c_str());
        std::exit(1);
    }
    zelvora::UpdateEnvironment environment;
    environment.site = site;
    std::atomic<std::uint64_t> selected{0};

    zelvora::bench::reset_peak_memory();
    const auto start = Clock::now();
    auto updated = zelvora::run_update(*check, selected, {}, sink, environment);
    const double seconds = seconds_since(start);
    const std::uint64_t peak = zelvora::bench::peak_memory_bytes();
    if (!updated) {
        std::fprintf(stderr, "update failed: %s\n", zelvora::page_text(updated.error()).c_str());
        std::exit(1);
    }
    return {seconds, peak};
}

struct Figures {
    double ratio;
    double ours_seconds;
    std::uint64_t peak;
    std::uint64_t bytes;
};

Figures measure(const Client& client, ServerProcess& server, const fs::path& root) {
    const fs::path work = root / client.name;
    fs::create_directories(work);
    zelvora::SiteSettings site = zelvora::default_site_settings();
    site.origin = "https://127.0.0.1:" + std::to_string(server.port);
    site.http.extra_ca_pem = server.ca_pem;
    auto manifest = zelvora::fetch_manifest(false, site);
    if (!manifest) {
        std::fprintf(stderr, "catalogue: %s\n", manifest.error().c_str());
        std::exit(1);
    }
    std::uint64_t bytes = 0;
    for (const Entry& entry : client.entries) bytes += entry.size;

    double best_curl = 1e300, best_ours = 1e300;
    std::uint64_t peak = 0;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove_all(work / "curl");
        fs::remove_all(work / "ours");
        // No earlier writes are left to flush inside a timed phase; the side that goes first
        // alternates, so neither always meets the other's writeback.
        double curl = 0;
        OursResult ours{};
        for (int side = 0; side < 2; ++side) {
            ::sync();
            if ((side + round) % 2 == 0) {
                curl = time_curl(client, server, work / "curl", work);
            } else {
                ours = time_ours(*manifest, site, work / "ours");
            }
        }
        std::printf("%s round %d: curl %.2f s, update run %.2f s, peak %.1f MiB\n", client.name.c_str(), round + 1,
                    curl, ours.seconds, static_cast<double>(ours.peak) / 1048576.0);
        std::fflush(stdout);
        best_curl = std::min(best_curl, curl);
        best_ours = std::min(best_ours, ours.seconds);
        peak = std::max(peak, ours.peak);
    }
    fs::remove_all(work);
    return {best_ours / best_curl, best_ours, peak, bytes};
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zelvora-update-bench";
    const std::string only = argc > 2 ? argv[2] : "";
    fs::remove_all(root);
    fs::create_directories(root);

    std::printf("describing the clients\n");
    std::fflush(stdout);
    Client big = describe_big();
    Client small = describe_small();
    if (only != "small") describe_catalogue(big);
    if (only != "big") describe_catalogue(small);
    ::malloc_trim(0);  // the content made for the digests is not part of the run's memory
    // The servers are forked before this process opens any connection or starts a thread.
    ServerProcess big_server, small_server;
    if (only != "small") big_server = start_server(big);
    if (only != "big") small_server = start_server(small);

    Figures big_figures{}, small_figures{};
    if (only != "small") {
        big_figures = measure(big, big_server, root);
        stop_server(big_server);
    }
    if (only != "big") {
        small_figures = measure(small, small_server, root);
        stop_server(small_server);
    }
    fs::remove_all(root);
    if (!only.empty()) return 0;

    const double big_mib_per_second = static_cast<double>(big_figures.bytes) / 1048576.0 / big_figures.ours_seconds;
    const double small_files_per_second = static_cast<double>(small.entries.size()) / small_figures.ours_seconds;
    const double peak_mib = static_cast<double>(std::max(big_figures.peak, small_figures.peak)) / 1048576.0;
    std::printf("update: big ratio %.2f, small ratio %.2f, big %.0f MiB/s, small %.0f files/s, peak %.1f MiB\n",
                big_figures.ratio, small_figures.ratio, big_mib_per_second, small_files_per_second, peak_mib);
    return 0;
}
