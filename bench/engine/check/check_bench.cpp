// Builds a game folder of about 2 GiB (a few hundred large files and 20,000 small ones) with its
// catalogue, then times the full check against sha256sum over the same files (page cache warm
// for both) and a quick check whose cache vouches for every file. The check is single-threaded,
// so its ceiling is one core's SHA-256: the same run measures OpenSSL's digest over a buffer in
// memory, fed in the check's read size, and sets the full check's throughput against it.
// Everything is measured in three rounds in this one process and each figure is the median of
// its three (the share of the limit: the median of each round's full check against the same
// round's limit), so one run disturbed by the machine's other work does not decide it. A line
// per round shows the spread; the last line is the summary.

#include "engine/check/folder_check.hpp"
#include "engine/hashing/hash_file.hpp"
#include "engine/hashing/sha256.hpp"
#include "support/median.hpp"
#include "support/peak_memory.hpp"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLargeFiles = 300;
constexpr std::size_t kLargeBytes = 6'500'000;
constexpr int kSmallFiles = 20'000;
constexpr std::size_t kSmallBytes = 3'000;

class NullSink final : public zelvora::ProgressSink {
public:
    void emit_progress(const zelvora::PatchState&) override {}
};

// Incompressible, reproducible content.
void fill(std::string& buffer, std::uint64_t seed) {
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::size_t i = 0; i + 8 <= buffer.size(); i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(buffer.data() + i, &x, 8);
    }
}

zelvora::Entry write_client_file(const fs::path& folder, std::string path, std::size_t size, std::uint64_t seed) {
    std::string content(size, '\0');
    fill(content, seed);
    fs::create_directories((folder / path).parent_path());
    std::ofstream(folder / path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    return zelvora::Entry{std::move(path), size, zelvora::sha256_hex(content)};
}

zelvora::Manifest build_client(const fs::path& folder) {
    zelvora::Manifest m;
    m.schema = 1;
    m.version = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    m.launch = "system/l2.exe";
    m.sources = {{"ZELVORA", "https://zelvora.com/updater/"}};
    m.files.push_back(write_client_file(folder, "system/l2.exe", 1'000'000, 1));
    for (int i = 0; i < kLargeFiles; ++i) {
        m.files.push_back(write_client_file(folder, "Textures/T_" + std::to_string(i) + ".utx", kLargeBytes, 100 + i));
    }
    for (int i = 0; i < kSmallFiles; ++i) {
        m.files.push_back(
            write_client_file(folder, "system/small/" + std::to_string(i / 1000) + "/S_" + std::to_string(i) + ".int",
                              kSmallBytes, 100'000 + i));
    }
    return m;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// OpenSSL's SHA-256 on this thread over one buffer of the check's read size that stays in the
// cache, in MB/s (10^6 bytes), over about half a second.
double in_memory_sha256_mb_per_second() {
    std::string buffer(zelvora::HASH_CHUNK_BYTES, '\0');
    fill(buffer, 7);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context) std::abort();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::uint64_t bytes = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(500)) {
        for (int i = 0; i < 16; ++i) EVP_DigestUpdate(context, buffer.data(), buffer.size());
        bytes += 16 * buffer.size();
    }
    const double seconds = seconds_since(start);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    return bytes / seconds / 1e6;
}

constexpr int kRounds = 3;

struct Round {
    double full_seconds = 0;
    double quick_ms = 0;
    double reference_seconds = 0;
    double peak_mib = 0;
    double limit_mb_per_second = 0;
    double of_limit = 0;
};

template <class Field>
double median(const std::vector<Round>& rounds, Field field) {
    std::vector<double> values;
    for (const Round& round : rounds) values.push_back(round.*field);
    return zelvora::bench::median(std::move(values));
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zelvora-check-bench";
    const fs::path folder = root / "game";
    fs::remove_all(root);
    std::printf("building the client in %s\n", folder.c_str());
    const zelvora::Manifest manifest = build_client(folder);
    std::uint64_t total = 0;
    for (const auto& e : manifest.files) total += e.size;
    std::printf("client: %zu files, %.2f GiB\n", manifest.files.size(), total / 1073741824.0);

    // The list of files for sha256sum, and one pass over everything to warm the page cache.
    const fs::path list = root / "files.txt";
    {
        std::ofstream out(list, std::ios::binary);
        for (const auto& e : manifest.files) out << (folder / e.path).string() << '\0';
    }
    const std::string sha256sum = "xargs -0 -a '" + list.string() + "' sha256sum > /dev/null";
    if (std::system(sha256sum.c_str()) != 0) return 1;

    NullSink sink;
    std::vector<Round> rounds;
    for (int r = 0; r < kRounds; ++r) {
        Round round;
        zelvora::bench::reset_peak_memory();
        auto start = Clock::now();
        auto full = zelvora::full_check(folder, manifest, {}, sink);
        round.full_seconds = seconds_since(start);
        if (!full || !full->needed_items.empty()) {
            std::fprintf(stderr, "full check failed: %s\n", full ? "work found" : full.error().c_str());
            return 1;
        }

        start = Clock::now();
        auto quick = zelvora::quick_check_entry(folder, manifest, {}, sink);
        round.quick_ms = seconds_since(start) * 1000;
        if (!quick || !quick->has_value()) return 1;
        round.peak_mib = zelvora::bench::peak_memory_bytes() / 1048576.0;
        if (r == 0) {
            std::printf("quick check verified %llu of %zu files\n",
                        static_cast<unsigned long long>((*quick)->files_to_check), manifest.files.size());
        }

        start = Clock::now();
        if (std::system(sha256sum.c_str()) != 0) return 1;
        round.reference_seconds = seconds_since(start);

        round.limit_mb_per_second = in_memory_sha256_mb_per_second();
        round.of_limit = total / round.full_seconds / 1e6 / round.limit_mb_per_second;
        std::printf(
            "round %d: full %.2f s, sha256sum %.2f s, quick %.0f ms, peak %.1f MiB, limit %.0f MB/s, "
            "of limit %.2f\n",
            r + 1, round.full_seconds, round.reference_seconds, round.quick_ms, round.peak_mib,
            round.limit_mb_per_second, round.of_limit);
        rounds.push_back(round);
    }
    fs::remove_all(root);

    const double full_seconds = median(rounds, &Round::full_seconds);
    const double reference_seconds = median(rounds, &Round::reference_seconds);
    std::printf("full check %.0f MB/s over %llu bytes (medians of %d rounds)\n", total / full_seconds / 1e6,
                static_cast<unsigned long long>(total), kRounds);
    std::printf(
        "check: full %.2f s, sha256sum %.2f s, ratio %.2f, quick %.0f ms, peak %.1f MiB, limit %.0f MB/s, "
        "of limit %.2f\n",
        full_seconds, reference_seconds, full_seconds / reference_seconds, median(rounds, &Round::quick_ms),
        median(rounds, &Round::peak_mib), median(rounds, &Round::limit_mb_per_second),
        median(rounds, &Round::of_limit));
    return 0;
}
