#pragma once
// A file named by an open descriptor of its folder and its leaf name. Every operation on the
// leaf goes through the descriptor with the *at() calls and never follows a link at the leaf,
// so once a folder has been opened, swapping a link in for it or for one of its ancestors
// cannot redirect the operation.

#include "common/result/result.hpp"
#include "platform/files/file_faults.hpp"
#include "platform/files/io_error.hpp"
#include "platform/files/unique_fd.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace zelvora {

class AnchoredPath {
public:
    // `base` is the deepest existing folder on the way to the leaf (invalid when not even the
    // first one exists); `missing_folders` are the folder names below it that do not exist yet.
    AnchoredPath(UniqueFd base, std::vector<std::string> missing_folders, std::string leaf,
                 const FileFaults* faults = nullptr);

    // Anchors an absolute path at its folder, which is opened following links: the caller
    // trusts the folder part (for example the canonical folder of the executable).
    static Result<AnchoredPath, IoError> from_path(const std::filesystem::path& path,
                                                   const FileFaults* faults = nullptr);

    const std::string& leaf() const { return leaf_; }
    const FileFaults* faults() const { return faults_; }
    bool folder_exists() const { return base_.valid() && missing_.empty(); }

    // The descriptor of the leaf's folder, or ENOENT while that folder does not exist.
    Result<int, IoError> folder() const;
    // A descriptor of the leaf's folder of its own, for handles that outlive this object.
    Result<UniqueFd, IoError> duplicate_folder() const;

    // Creates the missing folders one by one (mkdirat, then opened without following a link),
    // so a link put in the way makes it fail instead of creating anything elsewhere.
    Status<IoError> create_parent_folders();

    // The errno a test wants `op` on the leaf to fail with, 0 normally.
    int injected_fault(FileOp op) const { return faults_ ? faults_->inject(op, leaf_) : 0; }

private:
    UniqueFd base_;
    std::vector<std::string> missing_;
    std::string leaf_;
    const FileFaults* faults_;
};

// Opens the folder `name` inside `dirfd` as a path descriptor without following a link. A link
// or a non-folder there fails with ENOTDIR.
Result<UniqueFd, IoError> open_folder_at(int dirfd, const std::string& name);

}  // namespace zelvora
