#pragma once
// The catalogue's records. A record holds exactly its fields: unknown keys are dropped when read.

#include <cstdint>
#include <string>
#include <vector>

namespace zelvora {

// One file: of the catalogue, of the managed-files journal, or of the verified-hash cache.
struct Entry {
    std::string path;    // relative to the game folder, "/" between components
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits (checked for catalogue entries)

    bool operator==(const Entry&) const = default;
};

// One download source.
struct Source {
    std::string name;
    std::string url;  // https folder URL ending in "/"

    bool operator==(const Source&) const = default;
};

// The catalogue "manifest.json".
struct Manifest {
    std::uint32_t schema = 0;
    std::string version;
    std::string launch;
    std::vector<Entry> files;
    std::vector<Source> sources;
    std::vector<std::string> latest_patch_files;

    bool operator==(const Manifest&) const = default;
};

}  // namespace zelvora
