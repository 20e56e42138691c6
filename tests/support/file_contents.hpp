#pragma once
// Reading a whole file in tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zelvora::testing {

// The file's bytes; empty when it is missing or cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zelvora::testing
