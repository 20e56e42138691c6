// Reads the hostile catalogues, cache and journal, each with its own peak memory and time; then
// reads and validates a generated catalogue of 100,000 entries and parses the same bytes with
// nlohmann::json for comparison, each figure the median of three runs after one that is not
// counted. The last line is the summary.

#include "engine/catalogue/hostile_catalogues.hpp"
#include "engine/catalogue/manifest_validation.hpp"
#include "engine/journal/journal.hpp"
#include "engine/journal/verified_cache.hpp"
#include "engine/records/records.hpp"
#include "support/median.hpp"
#include "support/peak_memory.hpp"

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using zelvora::bench::median;

constexpr int kEntries = 100'000;
// Each figure is the median of this many runs, so one run slowed by other work does not decide it.
constexpr int kRounds = 3;
// Runs before those that are not counted, on either side: the first runs in a process pay for
// growing the heap and for the pages it gets from the system, and the side measured first would
// pay for both.
constexpr int kWarmUpRounds = 1;

std::string random_hex(std::mt19937_64& rng, int digits) {
    static const char kHex[] = "0123456789abcdef";
    std::string out(digits, '0');
    for (char& c : out) c = kHex[rng() % 16];
    return out;
}

// Paths shaped like a game client's: a few folder levels and names of 20 to 40 characters.
std::string generate_catalogue() {
    std::mt19937_64 rng(42);
    const char* folders[] = {"system", "Textures", "StaticMeshes", "Animations",
                             "Sounds", "Music",    "Maps",         "SysTextures"};
    const char* extensions[] = {".utx", ".usx", ".ukx", ".uax", ".ogg", ".unr", ".u", ".int", ".dat"};
    std::string out;
    out.reserve(static_cast<std::size_t>(kEntries) * 160);
    out += "{\n  \"schema\": 1,\n  \"version\": \"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\",\n";
    out += "  \"launch\": \"system/l2.exe\",\n  \"files\": [\n";
    for (int i = 0; i < kEntries; ++i) {
        std::string path;
        if (i == 0) {
            path = "system/l2.exe";
        } else {
            path = folders[rng() % 8];
            path += '/';
            path += folders[rng() % 8];
            path += "_Sub";
            path += std::to_string(rng() % 40);
            path += '/';
            path += "Asset_" + random_hex(rng, 8) + "_" + std::to_string(i) + extensions[rng() % 9];
        }
        out += "    {\"path\": \"" + path + "\", \"size\": " + std::to_string(rng() % 800'000) + ", \"sha256\": \"" +
               random_hex(rng, 64) + "\"}";
        out += i + 1 < kEntries ? ",\n" : "\n";
    }
    out += "  ],\n  \"sources\": [\n";
    for (int i = 0; i < 8; ++i) {
        out += "    {\"name\": \"Mirror " + std::to_string(i) + "\", \"url\": \"https://mirror" + std::to_string(i) +
               ".example.net/client/objects-root/\"}";
        out += i + 1 < 8 ? ",\n" : "\n";
    }
    out += "  ],\n  \"latest_patch_files\": [\"system/l2.exe\"]\n}\n";
    return out;
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class MemorySource final : public zelvora::ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    zelvora::Result<std::size_t> read_some(std::span<char> buffer) override {
        const std::size_t count = std::min(buffer.size(), bytes_.size() - offset_);
        std::copy_n(bytes_.data() + offset_, count, buffer.data());
        offset_ += count;
        return count;
    }

private:
    std::string_view bytes_;
    std::size_t offset_ = 0;
};

// Reads and judges one catalogue held in memory; prints its outcome, the time and the peak memory
// above what was in use before, which holds the input.
void run_hostile(const char* name, const std::string& bytes) {
    zelvora::bench::reset_peak_memory();
    const double base_mib = zelvora::bench::peak_memory_bytes() / 1048576.0;
    const auto start = Clock::now();
    std::string outcome;
    // Read as the catalogue fetch reads it.
    const std::string base = "https://zelvora.com/updater/";
    if (auto manifest = zelvora::parse_manifest(bytes, zelvora::catalogue_read_limits(base, {})); !manifest) {
        outcome = manifest.error();
    } else {
        auto valid = zelvora::validate_manifest(std::move(manifest).value(), base);
        outcome = valid ? "accepted" : valid.error();
    }
    const double elapsed = milliseconds_since(start);
    std::printf("%-36s %5.1f MiB, %8.1f ms, peak +%7.1f MiB: %s\n", name, bytes.size() / 1048576.0, elapsed,
                zelvora::bench::peak_memory_bytes() / 1048576.0 - base_mib, outcome.substr(0, 100).c_str());
}

void run_hostile_cache(const char* name, const std::string& bytes) {
    zelvora::bench::reset_peak_memory();
    const double base_mib = zelvora::bench::peak_memory_bytes() / 1048576.0;
    const auto start = Clock::now();
    MemorySource source(bytes);
    auto records = zelvora::read_verified_cache(source);
    const double elapsed = milliseconds_since(start);
    const std::string outcome = records ? std::to_string(records->size()) + " records kept" : records.error();
    std::printf("%-36s %5.1f MiB, %8.1f ms, peak +%7.1f MiB: %s\n", name, bytes.size() / 1048576.0, elapsed,
                zelvora::bench::peak_memory_bytes() / 1048576.0 - base_mib, outcome.substr(0, 100).c_str());
}

void run_hostile_journal(const char* name, const std::string& bytes) {
    zelvora::bench::reset_peak_memory();
    const double base_mib = zelvora::bench::peak_memory_bytes() / 1048576.0;
    const auto start = Clock::now();
    zelvora::JournalMap map;
    zelvora::parse_journal(bytes, map);
    const double elapsed = milliseconds_since(start);
    std::printf("%-36s %5.1f MiB, %8.1f ms, peak +%7.1f MiB: %zu records kept\n", name, bytes.size() / 1048576.0,
                elapsed, zelvora::bench::peak_memory_bytes() / 1048576.0 - base_mib, map.size());
}

// Runs `measure` in a child process, so that memory one case leaves to the allocator does not
// hide the next case's peak.
template <class Measure>
void in_child(Measure measure) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        measure();
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
}

void run_hostile_inputs() {
    using namespace zelvora::bench;
    std::printf("hostile inputs (peak: above the memory in use before each, which holds the input):\n");
    in_child([] { run_hostile("latest_patch_files of empty texts", catalogue_of_empty_patch_items()); });
    in_child([] { run_hostile("files of tiny entries", catalogue_of_tiny_files()); });
    in_child([] { run_hostile("sources of empty texts", catalogue_of_empty_sources()); });
    in_child([] { run_hostile("one source, 1 MiB Cyrillic host", catalogue_of_cyrillic_sources(1, 1u << 20)); });
    in_child([] { run_hostile("7,000 sources, 8 KiB Cyrillic hosts", catalogue_of_cyrillic_sources(7000, 8000)); });
    in_child([] { run_hostile_cache("cache of tiny records", cache_of_tiny_records()); });
    in_child([] { run_hostile_journal("journal of tiny lines", journal_of_tiny_lines()); });
}

}  // namespace

int main() {
    // First, while this process has freed nothing that its children could reuse unseen.
    run_hostile_inputs();

    const std::string bytes = generate_catalogue();
    std::printf("catalogue: %d entries, %.1f MiB\n", kEntries, bytes.size() / 1048576.0);

    zelvora::bench::reset_peak_memory();
    std::vector<double> ours, reading, judging;
    for (int round = -kWarmUpRounds; round < kRounds; ++round) {
        const auto start = Clock::now();
        auto manifest =
            zelvora::parse_manifest(bytes, zelvora::catalogue_read_limits("https://zelvora.com/updater/", {}));
        if (!manifest) {
            std::fprintf(stderr, "read failed: %s\n", manifest.error().c_str());
            return 1;
        }
        const double read_ms = milliseconds_since(start);
        const auto judge_start = Clock::now();
        auto valid = zelvora::validate_manifest(std::move(manifest).value(), "https://zelvora.com/updater/");
        if (!valid) {
            std::fprintf(stderr, "validation failed: %s\n", valid.error().c_str());
            return 1;
        }
        const double judge_ms = milliseconds_since(judge_start);
        if (round < 0) continue;
        judging.push_back(judge_ms);
        reading.push_back(read_ms);
        ours.push_back(milliseconds_since(start));
    }
    const double peak_mib = zelvora::bench::peak_memory_bytes() / 1048576.0;

    std::vector<double> theirs;
    for (int round = -kWarmUpRounds; round < kRounds; ++round) {
        const auto start = Clock::now();
        auto document = nlohmann::json::parse(bytes);
        if (document.is_discarded()) return 1;
        if (round >= 0) theirs.push_back(milliseconds_since(start));
    }

    std::printf("reading alone %.1f ms, judging %.1f ms\n", median(reading), median(judging));
    std::printf("peak includes the %.1f MiB input held by the benchmark\n", bytes.size() / 1048576.0);
    std::printf("catalogue: ours %.1f ms, nlohmann %.1f ms, ratio %.2f, peak %.1f MiB\n", median(ours), median(theirs),
                median(ours) / median(theirs), peak_mib);
    return 0;
}
