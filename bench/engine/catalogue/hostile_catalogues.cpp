/*
 * Builds the hostile inputs as whole strings in memory. Most repeat one small element through
 * `fill` until the bound of kHostileBytes is reached. The journal is built line by line under the
 * same bound. The Cyrillic sources are built by count, not by size.
 */
#include "engine/catalogue/hostile_catalogues.hpp"

#include <string_view>

namespace zelvora::bench {
namespace {

constexpr std::string_view kHead =
    R"({"schema":1,"version":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","launch":"system/l2.exe",)";
// The one files entry each catalogue keeps: the launch path named in kHead, size 1, a 64-character
// digest.
const std::string kLaunchEntry = R"(["system/l2.exe",1,")" + std::string(64, 'a') + "\"]";

// `open`, then `item` and "," repeated while `close` still fits in 64 MiB, then `close`.
std::string fill(std::string_view open, std::string_view item, std::string_view close) {
    std::string out;
    out.reserve(kHostileBytes);
    out += open;
    bool first = true;
    // The 1 counts the comma before each item, so the closing text always fits within the bound.
    while (out.size() + 1 + item.size() + close.size() <= kHostileBytes) {
        if (!first) out.push_back(',');
        out += item;
        first = false;
    }
    out += close;
    return out;
}

}  // namespace

std::string catalogue_of_empty_patch_items() {
    const std::string open =
        std::string(kHead) + "\"files\":[" + kLaunchEntry + "],\"sources\":[],\"latest_patch_files\":[";
    return fill(open, R"("")", "]}");
}

std::string catalogue_of_tiny_files() {
    return fill(std::string(kHead) + "\"files\":[" + kLaunchEntry + ",", R"(["",0,""])",
                "],\"sources\":[],\"latest_patch_files\":[]}");
}

std::string catalogue_of_empty_sources() {
    return fill(std::string(kHead) + "\"files\":[" + kLaunchEntry + "],\"sources\":[", R"(["",""])", "]}");
}

std::string cache_of_tiny_records() { return fill("[", R"(["",0,""])", "]"); }

std::string journal_of_tiny_lines() {
    std::string out;
    out.reserve(kHostileBytes);
    for (std::size_t i = 0;; ++i) {
        // Counting up gives each line a path of its own.
        const std::string line = "[\"" + std::to_string(i) + "\",0,\"\"]\n";
        if (out.size() + line.size() > kHostileBytes) break;
        out += line;
    }
    return out;
}

std::string catalogue_of_cyrillic_sources(std::size_t count, std::size_t url_bytes) {
    std::string url = "https://";
    while (url.size() + 3 + 6 < url_bytes) url += "\xD0\xB4.";  // "д."
    url += "com/?q";
    std::string out = std::string(kHead) + "\"files\":[" + kLaunchEntry + "],\"sources\":[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) out.push_back(',');
        out += R"({"name":"m","url":")" + url + "\"}";
    }
    out += "]}";
    return out;
}

}  // namespace zelvora::bench
