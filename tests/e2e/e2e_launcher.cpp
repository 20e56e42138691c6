// The launcher with a test page in place of the built-in one, for the end-to-end test: the same
// start-up, shell and commands, plus two test commands through which the page reports.
//
//   zelvora-launcher-e2e PAGE_FOLDER PORT [SITE_ORIGIN CA_FILE [RELEASE_KEY]]
//
// With SITE_ORIGIN the commands talk to that site (the local demo site), trusting CA_FILE;
// with RELEASE_KEY a launcher release must be signed by that key in place of the built-in one.
// Paths the folder lacks are served from the built-in asset table (the background video).
// "e2e_report" prints "E2E-REPORT " and its arguments on one line of standard output;
// "e2e_mark" prints "E2E-MARK " and its "text" argument;
// "e2e_events" emits {count} events "e2e-event" from a worker thread, then answers with count.
// "e2e_damage" {path} overwrites the start of that file.
// The shell's clock, which only the reloads after a web process ended read, runs ten minutes a
// reading; with ZELVORA_E2E_CLOCK=still it stands still, so every end lies within the same minute.
// Every answer of the page server is printed as "E2E-REQUEST PATH STATUS".

#include "app/entry/run_app.hpp"
#include "config/app_config/app_config.hpp"
#include "config/assets/content_policy.hpp"
#include "shell/page_server/asset_page_files.hpp"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <thread>

namespace zelvora {
namespace {

std::string media_type_for(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".html") return "text/html";
    if (extension == ".js") return "text/javascript";
    if (extension == ".css") return "text/css";
    if (extension == ".png") return "image/png";
    return "application/octet-stream";
}

std::optional<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "'sha256-…'" of a script, as the asset packer writes it.
std::string script_hash(const std::vector<std::uint8_t>& script) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, script.data(), static_cast<gssize>(script.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, length);
    std::string hash = std::string("'sha256-") + base64 + "'";
    g_free(base64);
    return hash;
}

class FolderPageFiles final : public PageFiles {
public:
    explicit FolderPageFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::optional<ServedFile> open(std::string_view url_path) override {
        std::string key(url_path);
        if (key.empty() || key == "/") key = "/index.html";
        const std::size_t start = key.find_first_not_of('/');
        if (start == std::string::npos) return std::nullopt;
        const std::filesystem::path relative = std::filesystem::path(key.substr(start)).lexically_normal();
        if (key.find("..") != std::string::npos || relative.empty() || relative.is_absolute()) return std::nullopt;
        auto bytes = read_bytes(folder_ / relative);
        if (!bytes) return built_in_.open(url_path);
        ServedFile file;
        file.media_type = media_type_for(key);
        if (file.media_type == "text/html") {
            auto script = read_bytes(folder_ / "e2e.js");
            PolicyHashes hashes;
            const std::string hash = script ? script_hash(*script) : std::string();
            if (script) hashes.scripts.push_back(hash);
            file.content_security_policy = policy_with_hashes(kContentSecurityPolicy, hashes);
        }
        file.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
        return file;
    }

private:
    std::filesystem::path folder_;
    AssetPageFiles built_in_{ASSET_TABLE, std::string(kContentSecurityPolicy)};
};

bool test_command(CommandCall& call, EventSink& events) {
    if (call.name == "e2e_report") {
        std::printf("E2E-REPORT %s\n",
                    call.args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        std::fflush(stdout);
        call.reply->resolve("null");
        return true;
    }
    if (call.name == "e2e_mark") {
        std::printf("E2E-MARK %s\n", call.args.value("text", std::string()).c_str());
        std::fflush(stdout);
        call.reply->resolve("null");
        return true;
    }
    if (call.name == "e2e_damage") {
        const std::filesystem::path file = call.args.value("path", std::string());
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out << "damaged by the end-to-end test";
        if (!out)
            call.reply->reject(file.string() + ": " + std::make_error_code(std::errc::io_error).message());
        else
            call.reply->resolve("null");
        return true;
    }
    if (call.name == "e2e_events") {
        const int count = call.args.value("count", 0);
        std::thread([count, &events, reply = call.reply] {
            for (int i = 0; i < count; ++i) events.emit("e2e-event", std::to_string(i));
            reply->resolve(std::to_string(count));
        }).detach();
        return true;
    }
    return false;
}

}  // namespace
}  // namespace zelvora

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: zelvora-launcher-e2e PAGE_FOLDER PORT [SITE_ORIGIN CA_FILE [RELEASE_KEY]]\n");
        return 2;
    }
    zelvora::AppRunOptions options;
    if (argc == 6) {
        zelvora::ReleaseTrust trust = zelvora::built_in_release_trust();
        trust.signing_key = argv[5];
        options.release_trust = std::move(trust);
    }
    if (argc >= 5) {
        auto ca = zelvora::read_bytes(argv[4]);
        if (!ca) {
            std::fprintf(stderr, "cannot read %s\n", argv[4]);
            return 2;
        }
        zelvora::SiteSettings site = zelvora::default_site_settings();
        site.origin = argv[3];
        site.http.extra_ca_pem.assign(ca->begin(), ca->end());
        options.site = std::move(site);
    }
    options.shell.page_files = std::make_unique<zelvora::FolderPageFiles>(argv[1]);
    options.shell.preferred_port = static_cast<std::uint16_t>(std::stoi(argv[2]));
    options.shell.request_observer = [](std::string_view path, unsigned status) {
        std::printf("E2E-REQUEST %.*s %u\n", static_cast<int>(path.size()), path.data(), status);
        std::fflush(stdout);
    };
    options.extra_commands = zelvora::test_command;
    // The ends of the web process that a test provokes lie minutes apart on the shell's clock:
    // each reading is ten minutes after the one before, so every end loads the page again. A
    // clock that stands still puts them all within one minute however slow the machine is.
    const char* clock = std::getenv("ZELVORA_E2E_CLOCK");
    if (clock != nullptr && std::string_view(clock) == "still") {
        options.shell.clock = [] { return std::chrono::steady_clock::time_point{} + std::chrono::hours(1); };
    } else {
        options.shell.clock = [readings = std::make_shared<std::atomic<int>>(0)] {
            return std::chrono::steady_clock::time_point{} + std::chrono::minutes(10) * ++*readings;
        };
    }
    return zelvora::run_app_with(std::move(options));
}
