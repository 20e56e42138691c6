#pragma once
// A temporary file as a killed process of ours leaves it: written, and carrying our mark.

#include "platform/files/temp_file_mark.hpp"
#include "platform/files/unique_fd.hpp"
#include "support/file_contents.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <string_view>

namespace zelvora::testing {

inline void write_leftover_temp_file(const std::filesystem::path& path, std::string_view content) {
    write_file(path, content);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || !mark_temp_file(fd.get())) ADD_FAILURE() << "cannot mark " << path;
}

}  // namespace zelvora::testing
