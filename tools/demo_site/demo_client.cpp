/*
 * Builds the demo client's catalogue and object store. demo_files makes a fixed list of paths with
 * pseudo-random content from fixed seeds, sorted with ASCII case folded. make_demo_client hashes
 * each file, lists its path, size and digest in a JSON catalogue, and stores the content keyed by
 * that digest. The same arguments give the same bytes on every call, because content depends only
 * on the seeds.
 */
#include "demo_site/demo_client.hpp"

#include "engine/hashing/sha256.hpp"
#include "engine/paths/known_paths.hpp"
#include "engine/records/records.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zelvora::demo {
namespace {

// Fills size bytes from a shift-and-xor generator whose state starts from seed, keeping the top
// byte of each step, so the same size and seed always give the same bytes.
std::string pseudo_random_bytes(std::size_t size, std::uint64_t seed) {
    std::string out(size, '\0');
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        out[i] = static_cast<char>(x >> 56);
    }
    return out;
}

// Only 'A' to 'Z' are folded to lower case; every other byte, including non-ASCII ones, is
// compared as it is.
constexpr char ascii_folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct DemoFile {
    std::string path;
    std::string content;
};

std::vector<DemoFile> demo_files() {
    std::vector<DemoFile> files = {
        {std::string(kLaunchFilePath), pseudo_random_bytes(2 << 20, 1)},
        {"system/L2Client.ini", "[client]\r\nlanguage=uk\r\n"},
        {"system/Option.ini", "[Video]\r\nGamePlayViewportX=1024\r\nGamePlayViewportY=768\r\n"},
        {"system/dat/ru/sysstring-e.dat", pseudo_random_bytes(300'000, 2)},
        {"system/dat/en/sysstring-e.dat", pseudo_random_bytes(300'000, 3)},
        {"system/dat/uk/sysstring-e.dat", pseudo_random_bytes(300'000, 4)},
        {"system/sysstring-e.dat", pseudo_random_bytes(300'000, 4)},
        // A live file listed before the settings file once the list is sorted.
        {"system/dat/ru/actionname-e.dat", pseudo_random_bytes(40'000, 5)},
        {"system/dat/en/actionname-e.dat", pseudo_random_bytes(40'000, 6)},
        {"system/dat/uk/actionname-e.dat", pseudo_random_bytes(40'000, 7)},
        {"system/ActionName-e.dat", pseudo_random_bytes(40'000, 7)},
    };
    // Twelve textures of 3 MiB each (3 << 20 bytes), seeds 100 to 111.
    for (int i = 0; i < 12; ++i) {
        files.push_back({"Textures/Corvel_" + std::to_string(i) + ".utx", pseudo_random_bytes(3 << 20, 100 + i)});
    }
    // Forty maps in an 8-wide grid: i = 9 gives "Maps/21_17.unr" (20 + 9/8, 16 + 9%8) with 209,000
    // bytes from seed 209.
    for (int i = 0; i < 40; ++i) {
        files.push_back({"Maps/" + std::to_string(20 + i / 8) + "_" + std::to_string(16 + i % 8) + ".unr",
                         pseudo_random_bytes(200'000 + i * 1'000, 200 + i)});
    }
    // Listed A to Z with ASCII letter case folded, as a folder listing on a case-folding file
    // system gives it: "system/dat/…" and "system/ActionName-e.dat" before "system/L2Client.ini".
    std::sort(files.begin(), files.end(), [](const DemoFile& a, const DemoFile& b) {
        return std::lexicographical_compare(
            a.path.begin(), a.path.end(), b.path.begin(), b.path.end(), [](char x, char y) {
                // Bytes are compared as unsigned, so bytes above 0x7F sort after ASCII.
                return static_cast<unsigned char>(ascii_folded(x)) < static_cast<unsigned char>(ascii_folded(y));
            });
    });
    return files;
}

}  // namespace

DemoClient make_demo_client(const std::string& mirror_url, const std::optional<std::string>& launch_file) {
    DemoClient client;
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (DemoFile& file : demo_files()) {
        // The given launch file replaces the content before hashing, so the catalogue lists its
        // own size and digest.
        if (launch_file && file.path == kLaunchFilePath) file.content = *launch_file;
        const std::string digest = sha256_hex(file.content);
        files.push_back({{"path", file.path}, {"size", file.content.size()}, {"sha256", digest}});
        // emplace keeps the first content for a digest, so files made with the same seed and size
        // share one object while both paths stay listed in the catalogue.
        client.objects.emplace(digest, std::move(file.content));
    }
    nlohmann::ordered_json catalogue = {
        {"schema", 1},
        {"version", "5e1c0a7d-2b9f-4c31-8d6e-0a4f9b3c7e21"},
        {"launch", kLaunchFilePath},
        {"files", std::move(files)},
        {"sources", {{{"name", "Corvel Mirror"}, {"url", mirror_url}}}},
        {"latest_patch_files", {kLaunchFilePath, "system/sysstring-e.dat"}},
    };
    // ordered_json keeps keys in the order written, so the text, indented by two spaces, repeats
    // exactly between calls.
    client.catalogue_json = catalogue.dump(2);
    return client;
}

}  // namespace zelvora::demo
