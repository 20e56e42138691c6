/*
 * Holds a path as an open descriptor for a folder, a queue of folder names still to create beneath
 * it and a leaf name, so that later steps work relative to the descriptor instead of resolving the
 * full path again. from_path opens the parent with O_PATH and queues no folders;
 * create_parent_folders creates each queued name with mkdirat and moves the descriptor into it,
 * refusing links. folder and duplicate_folder give out the descriptor only when folder_exists
 * holds, and ENOENT otherwise.
 */
#include "platform/files/anchored_path.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace zelvora {

AnchoredPath::AnchoredPath(UniqueFd base, std::vector<std::string> missing_folders, std::string leaf,
                           const FileFaults* faults)
    : base_(std::move(base)), missing_(std::move(missing_folders)), leaf_(std::move(leaf)), faults_(faults) {}

Result<AnchoredPath, IoError> AnchoredPath::from_path(const std::filesystem::path& path, const FileFaults* faults) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    std::filesystem::path trimmed(text);
    std::filesystem::path folder = trimmed.parent_path();
    // A bare name has an empty parent path, so the current folder is opened instead.
    if (folder.empty()) folder = ".";
    // O_PATH gives a descriptor that serves only as an anchor for the *at calls and needs no read
    // access to the folder.
    int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(IoError::from_errno(errno));
    return AnchoredPath(UniqueFd(fd), {}, trimmed.filename().string(), faults);
}

Result<int, IoError> AnchoredPath::folder() const {
    if (!folder_exists()) return fail(IoError::from_errno(ENOENT));
    return base_.get();
}

Result<UniqueFd, IoError> AnchoredPath::duplicate_folder() const {
    auto dir = folder();
    if (!dir) return fail(std::move(dir).error());
    // F_DUPFD_CLOEXEC gives a separate descriptor, closed on exec, that the caller owns while this
    // object keeps its own.
    int fd = ::fcntl(*dir, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return fail(IoError::from_errno(errno));
    return UniqueFd(fd);
}

Status<IoError> AnchoredPath::create_parent_folders() {
    if (!base_.valid()) return fail(IoError::from_errno(ENOENT));
    while (!missing_.empty()) {
        const std::string& name = missing_.front();
        // "" and "." name the folder itself.
        if (!name.empty() && name != ".") {
            // A fault injected for the step fails it with that errno before anything is created.
            if (int fault = faults_ ? faults_->inject(FileOp::CreateFolder, name) : 0) {
                return fail(IoError::from_errno(fault));
            }
            // EEXIST is accepted, so a folder that already exists, or that appears between the
            // check and the call, is simply entered.
            if (::mkdirat(base_.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
                return fail(IoError::from_errno(errno));
            }
            auto next = open_folder_at(base_.get(), name);
            if (!next) return fail(std::move(next).error());
            // Each folder becomes the new anchor so that the next name is created inside it; a
            // name leaves the queue only after that, so after a failure the queue still starts
            // with the name that failed.
            base_ = std::move(*next);
        }
        missing_.erase(missing_.begin());
    }
    return done;
}

Result<UniqueFd, IoError> open_folder_at(int dirfd, const std::string& name) {
    // With O_PATH, O_NOFOLLOW opens a link itself, and O_DIRECTORY then refuses it (ENOTDIR).
    int fd = ::openat(dirfd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(IoError::from_errno(errno));
    return UniqueFd(fd);
}

}  // namespace zelvora
