// Reads and validates a generated catalogue of 100,000 entries, then parses the same bytes with
// nlohmann::json for comparison. The last line is the summary.

#include "support/peak_memory.hpp"
#include "engine/catalogue/manifest_validation.hpp"
#include "engine/records/records.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 100'000;
constexpr int kRounds = 5;

std::string random_hex(std::mt19937_64& rng, int digits) {
    static const char kHex[] = "0123456789abcdef";
    std::string out(digits, '0');
    for (char& c : out) c = kHex[rng() % 16];
    return out;
}

// Paths shaped like a game client's: a few folder levels and names of 20 to 40 characters.
std::string generate_catalogue() {
    std::mt19937_64 rng(42);
    const char* folders[] = {"system", "Textures", "StaticMeshes", "Animations", "Sounds", "Music", "Maps", "SysTextures"};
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
        out += "    {\"path\": \"" + path + "\", \"size\": " + std::to_string(rng() % 800'000) +
               ", \"sha256\": \"" + random_hex(rng, 64) + "\"}";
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

}  // namespace

int main() {
    const std::string bytes = generate_catalogue();
    std::printf("catalogue: %d entries, %.1f MiB\n", kEntries, bytes.size() / 1048576.0);

    zelvora::bench::reset_peak_memory();
    double ours = 1e300;
    double reading = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        auto manifest = zelvora::parse_manifest(bytes);
        if (!manifest) {
            std::fprintf(stderr, "read failed: %s\n", manifest.error().c_str());
            return 1;
        }
        reading = std::min(reading, milliseconds_since(start));
        auto valid = zelvora::validate_manifest(std::move(manifest).value(), "https://zelvora.com/updater/");
        if (!valid) {
            std::fprintf(stderr, "validation failed: %s\n", valid.error().c_str());
            return 1;
        }
        ours = std::min(ours, milliseconds_since(start));
    }
    const double peak_mib = zelvora::bench::peak_memory_bytes() / 1048576.0;

    double theirs = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        auto document = nlohmann::json::parse(bytes);
        if (document.is_discarded()) return 1;
        theirs = std::min(theirs, milliseconds_since(start));
    }

    std::printf("reading alone %.1f ms, judging %.1f ms\n", reading, ours - reading);
    std::printf("peak includes the %.1f MiB input held by the benchmark\n", bytes.size() / 1048576.0);
    std::printf("catalogue: ours %.1f ms, nlohmann %.1f ms, ratio %.2f, peak %.1f MiB\n", ours, theirs, ours / theirs,
                peak_mib);
    return 0;
}
