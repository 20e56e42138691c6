#pragma once
// Scratch folders, small file helpers and injected file faults for tests of the file layer.

#include "platform/files/file_faults.hpp"
#include "platform/files/io_error.hpp"
#include "platform/files/open_beneath.hpp"
#include "platform/files/unique_fd.hpp"
#include "support/file_contents.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::testing {

// A fresh folder under /tmp, removed with everything in it when the test ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "zelvora-test-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

// Everything from the descriptor's position to its end (a pipe: until every writer has closed it).
inline std::string read_fd(int fd) {
    std::string content;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

// The stored "user.DOSATTRIB" text of the entry itself (a link is not followed); nullopt when none.
inline std::optional<std::string> stored_attributes(const std::filesystem::path& path) {
    char value[256];
    ssize_t length = ::lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    if (length < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(length));
}

inline void store_attributes(const std::filesystem::path& path, std::string_view text) {
    if (::setxattr(path.c_str(), "user.DOSATTRIB", text.data(), text.size(), 0) != 0) {
        throw std::runtime_error("setxattr failed");
    }
}

inline bool exists_no_follow(const std::filesystem::path& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

inline ino_t inode_of(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The permission bits of the entry itself (a link is not followed); 07777 when it cannot be read.
inline mode_t mode_of(const std::filesystem::path& path) {
    struct stat info {};
    const int status = ::lstat(path.c_str(), &info);
    EXPECT_EQ(status, 0) << path;
    if (status != 0) return 07777;
    return info.st_mode & 07777;
}

// The text of a system error as the program words it.
inline std::string os_error(int code) { return IoError::from_errno(code).description(); }

// Whether this kernel opens a path below a folder in one call (openat2); an older one makes
// the file layer walk the path instead.
inline bool kernel_opens_in_one_call() {
    UniqueFd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    auto probe = open_folder_beneath(root.get(), ".");
    return probe || !one_call_open_unavailable(probe.error());
}

// Names any temporary file (".tmp" followed by six random characters), whose name a test
// cannot know in advance.
inline constexpr std::string_view kAnyTempFile = ".tmp??????";

// Fails chosen operations on chosen entries (or on any temporary file) with a chosen errno.
class InjectedFaults : public FileFaults {
public:
    InjectedFaults& fail(FileOp op, std::string_view name, int code) {
        rules_.push_back({op, std::string(name), code});
        return *this;
    }
    int inject(FileOp op, std::string_view name) const override {
        for (const Rule& rule : rules_) {
            if (rule.op == op && matches(rule.name, name)) return rule.code;
        }
        return 0;
    }

private:
    struct Rule {
        FileOp op;
        std::string name;
        int code;
    };

    static bool matches(std::string_view pattern, std::string_view name) {
        if (pattern == kAnyTempFile) return name.size() == kAnyTempFile.size() && name.starts_with(".tmp");
        return pattern == name;
    }

    std::vector<Rule> rules_;
};

}  // namespace zelvora::testing
