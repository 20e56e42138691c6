// A process for tests that kill an update run: it checks the game folder against the site's
// catalogue, says so with one byte on a pipe, then runs the update until it ends or is killed.
//
//   update_run_child GAME_FOLDER ORIGIN CA_PEM_FILE READY_FD
//
// Exit status 0 when the run succeeded, 1 when it failed (its text on standard error), 2 on a
// wrong call or a failed check.

#include "engine/catalogue/manifest_fetch.hpp"
#include "engine/check/folder_check.hpp"
#include "engine/update_run/update_run.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class NoProgress final : public zelvora::ProgressSink {
public:
    void emit_progress(const zelvora::PatchState&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s GAME_FOLDER ORIGIN CA_PEM_FILE READY_FD\n", argv[0]);
        return 2;
    }
    zelvora::UpdateEnvironment environment;
    environment.site.origin = argv[2];
    std::ostringstream ca;
    ca << std::ifstream(argv[3], std::ios::binary).rdbuf();
    environment.site.http.extra_ca_pem = ca.str();
    const int ready = std::atoi(argv[4]);

    NoProgress progress;
    auto manifest = zelvora::fetch_manifest(false, environment.site);
    if (!manifest) {
        std::fprintf(stderr, "catalogue: %s\n", manifest.error().c_str());
        return 2;
    }
    auto check = zelvora::full_check(argv[1], std::move(manifest).value(), {}, progress);
    if (!check) {
        std::fprintf(stderr, "check: %s\n", check.error().c_str());
        return 2;
    }
    if (::write(ready, "r", 1) != 1) return 2;
    ::close(ready);

    std::atomic<std::uint64_t> selected{0};
    auto updated = zelvora::run_update(*check, selected, {}, progress, environment);
    if (!updated) {
        std::fprintf(stderr, "update: %s\n", zelvora::page_text(updated.error()).c_str());
        return 1;
    }
    return 0;
}
