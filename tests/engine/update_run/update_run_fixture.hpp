#pragma once
// A published client for update-run tests: an HTTPS server on 127.0.0.1 with the catalogue at
// "/updater/manifest.json" and every file's object at the built-in source and at each mirror,
// a game folder in a scratch directory, a frozen clock that tests move, and a progress sink
// that records every event and may act on it.

#include "engine/catalogue/manifest_fetch.hpp"
#include "engine/check/folder_check.hpp"
#include "engine/hashing/sha256.hpp"
#include "engine/update_run/update_run.hpp"
#include "platform/files/file_test_support.hpp"
#include "support/https_test_server.hpp"
#include "support/recording_progress_sink.hpp"
#include "support/test_server_site.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelvora::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Framing;
using test_support::HttpsTestServer;
using test_support::RecordedRequest;
using test_support::ScriptedReply;

inline constexpr std::string_view kClientVersion = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
inline constexpr std::string_view kNewerVersion = "11111111-2222-3333-4444-555555555555";
inline constexpr const char* kCataloguePath = "/updater/manifest.json";

struct ClientFile {
    std::string path;
    std::string content;

    Entry entry() const { return Entry{path, content.size(), sha256_hex(content)}; }
};

// Time stands still unless a test moves it.
class FakeClock {
public:
    std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::time_point{} + 1h + std::chrono::nanoseconds(offset_.load());
    }
    void advance(std::chrono::nanoseconds by) { offset_ += by.count(); }

private:
    std::atomic<std::int64_t> offset_{0};
};

// Records every event, then hands it to the test's hook (on the run's thread).
class HookedSink final : public ProgressSink {
public:
    void emit_progress(const PatchState& state) override {
        recorded.emit_progress(state);
        if (hook) hook(state);
    }
    std::vector<PatchState> states() const { return recorded.states(); }

    RecordingProgressSink recorded;
    std::function<void(const PatchState&)> hook;
};

class UpdateRunTest : public ::testing::Test {
protected:
    fs::path folder() const { return scratch / "game"; }
    fs::path at(std::string_view relative) const { return folder() / relative; }

    // The source prefixes: the built-in one, then one per mirror.
    std::string source_prefix(std::size_t source) const {
        return source == 0 ? std::string("/updater/") : "/m" + std::to_string(source) + "/";
    }
    std::string object_path(std::size_t source, const ClientFile& file) const {
        return source_prefix(source) + "objects/" + sha256_hex(file.content);
    }

    // Publishes the catalogue with `mirrors` extra sources, and every file at every source.
    void publish(const std::vector<ClientFile>& files, std::size_t mirrors = 1,
                 std::string_view version = kClientVersion) {
        files_ = files;
        for (std::size_t source = 0; source <= mirrors; ++source) {
            for (const ClientFile& file : files) serve(source, file, ScriptedReply::text(200, file.content));
        }
        std::string json =
            "{\"schema\":1,\"version\":\"" + std::string(version) + "\",\"launch\":\"system/l2.exe\",\"files\":[";
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i) json += ',';
            json += serialize_entry(files[i].entry());
        }
        json += "],\"sources\":[";
        for (std::size_t m = 1; m <= mirrors; ++m) {
            if (m > 1) json += ',';
            json += "{\"name\":\"Mirror " + std::to_string(m) + "\",\"url\":\"" + server.url(source_prefix(m)) + "\"}";
        }
        json += "]}";
        catalogue_json_ = json;
        server.route(kCataloguePath, ScriptedReply::text(200, json));
    }

    // The catalogue as published last.
    const std::string& catalogue_json() const { return catalogue_json_; }

    // The catalogue answers as published last until the `from_request`-th request from now on
    // (1-based), and with `reply` from that one on.
    void answer_catalogue_from(std::size_t from_request, test_support::Responder reply) {
        auto count = std::make_shared<std::atomic<std::size_t>>(0);
        server.route(kCataloguePath, [count, from_request, published = ScriptedReply::text(200, catalogue_json_),
                                      reply = std::move(reply)](const RecordedRequest& request) {
            return ++*count >= from_request ? reply(request) : published;
        });
    }
    void answer_catalogue_from(std::size_t from_request, ScriptedReply reply) {
        answer_catalogue_from(from_request, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
    }

    // The catalogue as published last, naming a newer version of the client.
    std::string newer_catalogue_json() const {
        std::string newer = catalogue_json_;
        newer.replace(newer.find(kClientVersion), kClientVersion.size(), kNewerVersion);
        return newer;
    }

    // The catalogue answers with a newer version from the `from_request`-th request on (1-based).
    void publish_newer_version_from(std::size_t from_request) {
        answer_catalogue_from(from_request, ScriptedReply::text(200, newer_catalogue_json()));
    }

    void serve(std::size_t source, const ClientFile& file, ScriptedReply reply) {
        server.route(object_path(source, file), std::move(reply));
    }
    void serve(std::size_t source, const ClientFile& file, test_support::Responder responder) {
        server.route(object_path(source, file), std::move(responder));
    }

    SiteSettings site() const { return test_support::test_server_site(server); }

    UpdateEnvironment environment() const {
        UpdateEnvironment env;
        env.site = site();
        env.now = [this] { return clock.now(); };
        env.faults = file_faults ? file_faults : &faults;
        return env;
    }

    // A full check of the folder against the published catalogue, as check_game makes it.
    CheckResult check() {
        auto manifest = fetch_manifest(false, site());
        EXPECT_TRUE(manifest) << manifest.error();
        RecordingProgressSink ignored;
        auto result = full_check(folder(), std::move(manifest).value(), {}, ignored);
        EXPECT_TRUE(result) << result.error();
        return std::move(result).value();
    }

    // The run's failure as the page's text.
    Status<> run(const CheckResult& result, std::stop_token stop = {}) {
        const UpdateEnvironment env = environment();
        auto updated = run_update(result, selected, stop, sink, env);
        if (!updated) return fail(page_text(updated.error()));
        return done;
    }

    // A quick check of the folder against the published catalogue; none when the launch file
    // is missing.
    std::optional<CheckResult> quick() {
        auto manifest = fetch_manifest(false, site());
        EXPECT_TRUE(manifest) << manifest.error();
        RecordingProgressSink ignored;
        auto result = quick_check_entry(folder(), std::move(manifest).value(), {}, ignored);
        EXPECT_TRUE(result) << result.error();
        return std::move(result).value();
    }

    // The paths of the object requests, in order, with the source prefix kept.
    std::vector<std::string> object_requests() const {
        std::vector<std::string> paths;
        for (const auto& request : server.requests()) {
            if (request.path.find("/objects/") != std::string::npos) paths.push_back(request.path);
        }
        return paths;
    }

    std::size_t catalogue_requests() const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.path == kCataloguePath;
        return count;
    }

    // Temporary files and the update lock anywhere below the game folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        if (!fs::exists(folder())) return names;
        for (const auto& entry : fs::recursive_directory_iterator(folder())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".tmp") || name == ".zelvora-update.lock") names.push_back(entry.path().string());
        }
        return names;
    }

    std::vector<PatchState> events_in(PatchPhase phase) const {
        std::vector<PatchState> selected_events;
        for (const PatchState& state : sink.states()) {
            if (state.phase == phase) selected_events.push_back(state);
        }
        return selected_events;
    }

    HttpsTestServer server;
    ScratchFolder scratch;
    FakeClock clock;
    InjectedFaults faults;
    const FileFaults* file_faults = nullptr;  // used instead of `faults` when set
    HookedSink sink;
    std::atomic<std::uint64_t> selected{0};

private:
    std::vector<ClientFile> files_;
    std::string catalogue_json_;
};

// A client with the launch file and a few more.
inline ClientFile launch_file(std::string content = "MZ launcher body") {
    return ClientFile{"system/l2.exe", std::move(content)};
}

// Reproducible bytes that differ from position to position.
inline std::string pattern_bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 8)) & 0xff);
    return bytes;
}

// `content` cut into pieces of `piece` bytes.
inline std::vector<std::string> pieces_of(const std::string& content, std::size_t piece) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < content.size(); at += piece) pieces.push_back(content.substr(at, piece));
    return pieces;
}

}  // namespace zelvora::testing
