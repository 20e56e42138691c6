#pragma once
// A descriptor of the test's own that a child would inherit (close-on-exec off), numbered above
// every descriptor that a shell opens for itself: the pipes of a pipeline take the lowest free
// numbers and saved streams take 10 and up. A child's listing then shows it only when the child
// inherited it, whatever else the test process happens to hold.

#include "platform/files/unique_fd.hpp"

#include <fcntl.h>

#include <filesystem>

namespace zelvora::testing {

inline constexpr int kInheritableDescriptorFloor = 100;

inline UniqueFd inheritable_descriptor(const std::filesystem::path& path) {
    const UniqueFd opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!opened) return UniqueFd();
    // F_DUPFD gives the copy close-on-exec off.
    return UniqueFd(::fcntl(opened.get(), F_DUPFD, kInheritableDescriptorFloor));
}

}  // namespace zelvora::testing
