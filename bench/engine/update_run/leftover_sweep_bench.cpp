// Times the sweep of leftover temporary files that starts every update run, over two catalogues
// whose folders all exist: a wide one (100,000 files, the catalogue's limit, in 2,000 folders)
// and a deep one (10,000 files in 2,000 folders 60 levels down). Three leftovers wait in every
// folder before each round; a second sweep then finds none, as most runs do. Beside them, the
// floor a sweep cannot beat: every folder of the catalogue opened by its path and read through
// once. Each figure is the median of three rounds;
// the last line is the summary. `bench_leftover_sweep FOLDER` builds the game folders there.

#include "engine/update_run/leftover_temp_files.hpp"
#include "platform/files/temp_file_mark.hpp"
#include "platform/files/unique_fd.hpp"
#include "support/median.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr int kFolders = 2'000;
constexpr const char* kLeftovers[] = {".tmpAbCd12", ".tmpZZZZZZ", ".tmp000000"};

struct Layout {
    const char* name;
    std::vector<std::string> folders;
    int files_per_folder;
};

Layout wide() {
    Layout layout{"wide", {}, 50};
    for (int i = 0; i < kFolders; ++i) {
        layout.folders.push_back("data/g" + std::to_string(i % 40) + "/f" + std::to_string(i));
    }
    return layout;
}

Layout deep() {
    Layout layout{"deep", {}, 5};
    std::string trunk;
    for (int level = 0; level < 59; ++level) trunk += "d/";
    for (int i = 0; i < kFolders; ++i) layout.folders.push_back(trunk + "f" + std::to_string(i));
    return layout;
}

zelvora::CheckResult build_folder(const fs::path& game, const Layout& layout) {
    zelvora::CheckResult check;
    check.folder = game;
    for (const std::string& folder : layout.folders) {
        fs::create_directories(game / folder);
        for (int file = 0; file < layout.files_per_folder; ++file) {
            std::string path = folder + "/" + std::to_string(file) + ".bin";
            std::ofstream(game / path).put('x');
            check.manifest.files.push_back(zelvora::Entry{std::move(path), 1, std::string(64, 'a')});
        }
    }
    return check;
}

void leave_leftovers(const fs::path& game, const Layout& layout) {
    for (const std::string& folder : layout.folders) {
        for (const char* name : kLeftovers) {
            const fs::path path = game / folder / name;
            std::ofstream(path).put('x');
            // As a killed run leaves them: marked as ours.
            zelvora::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            if (!fd || !zelvora::mark_temp_file(fd.get())) std::fprintf(stderr, "cannot mark %s\n", path.c_str());
        }
    }
}

std::size_t leftovers_left(const fs::path& game) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
        count += entry.path().filename().string().starts_with(".tmp");
    }
    return count;
}

// Every folder of the catalogue opened by its path and read to its end.
std::size_t list_every_folder(const fs::path& game, const Layout& layout) {
    std::size_t entries = 0;
    for (const std::string& folder : layout.folders) {
        DIR* stream = ::opendir((game / folder).c_str());
        if (!stream) continue;
        while (::readdir(stream)) ++entries;
        ::closedir(stream);
    }
    return entries;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double sweep_ms;
    double clean_sweep_ms;
    double floor_ms;
};

bool measure(const fs::path& root, const Layout& layout, Figures& figures) {
    const fs::path game = root / layout.name;
    const zelvora::CheckResult check = build_folder(game, layout);
    std::vector<double> sweeps, clean_sweeps, floors;
    for (int round = 0; round < kRounds; ++round) {
        leave_leftovers(game, layout);
        auto start = Clock::now();
        zelvora::remove_leftover_temp_files(check);
        sweeps.push_back(ms_since(start));
        if (const std::size_t left = leftovers_left(game); left != 0) {
            std::fprintf(stderr, "%s: %zu leftovers stayed\n", layout.name, left);
            return false;
        }
        start = Clock::now();
        zelvora::remove_leftover_temp_files(check);
        clean_sweeps.push_back(ms_since(start));
        start = Clock::now();
        (void)list_every_folder(game, layout);
        floors.push_back(ms_since(start));
        std::printf("%s round %d: sweep %.1f ms, with nothing left %.1f ms, listing floor %.1f ms\n", layout.name,
                    round + 1, sweeps.back(), clean_sweeps.back(), floors.back());
    }
    figures = {zelvora::bench::median(sweeps), zelvora::bench::median(clean_sweeps), zelvora::bench::median(floors)};
    std::printf("%s: %zu files in %zu folders\n", layout.name, check.manifest.files.size(), layout.folders.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zelvora-leftover-sweep-bench";
    fs::remove_all(root);
    Figures wide_figures{}, deep_figures{};
    const bool measured = measure(root, wide(), wide_figures) && measure(root, deep(), deep_figures);
    fs::remove_all(root);
    if (!measured) return 1;
    std::printf(
        "leftover sweep: wide %.1f ms, nothing left %.1f ms (floor %.1f ms); deep %.1f ms, nothing left %.1f ms "
        "(floor %.1f ms); medians of %d rounds\n",
        wide_figures.sweep_ms, wide_figures.clean_sweep_ms, wide_figures.floor_ms, deep_figures.sweep_ms,
        deep_figures.clean_sweep_ms, deep_figures.floor_ms, kRounds);
    return 0;
}
