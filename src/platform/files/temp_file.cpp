#include "platform/files/temp_file.hpp"

#include "platform/files/dos_attributes.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/temp_file_mark.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {

namespace {

constexpr std::string_view kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kNameRandomCharacters = 6;
constexpr int kNameAttempts = 100;

// Closes a folder stream on every way out.
struct FolderStream {
    DIR* stream;
    ~FolderStream() {
        if (stream) ::closedir(stream);
    }
};

Result<std::string, IoError> random_name(std::string_view prefix) {
    unsigned char bytes[kNameRandomCharacters];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(IoError::from_errno(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    std::string name(prefix);
    for (unsigned char byte : bytes) name += kNameCharacters[byte % kNameCharacters.size()];
    return name;
}

Status<IoError> rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return done;
    if (errno != EINVAL && errno != ENOSYS) return fail(IoError::from_errno(errno));
    // A file system without RENAME_NOREPLACE: a hard link also refuses an existing target.
    if (::linkat(from_dir, from, to_dir, to, 0) != 0) {
        if (errno != EPERM && errno != EOPNOTSUPP) return fail(IoError::from_errno(errno));
        // No hard links either: look first, then move (a small window, but no false "in use").
        struct stat existing {};
        if (::fstatat(to_dir, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) return fail(IoError::from_errno(EEXIST));
        if (errno != ENOENT) return fail(IoError::from_errno(errno));
        if (::renameat(from_dir, from, to_dir, to) != 0) return fail(IoError::from_errno(errno));
        return done;
    }
    if (::unlinkat(from_dir, from, 0) != 0 && errno != ENOENT) {
        // Half a move: take the new name back, so the temporary file is still ours to remove.
        const int error = errno;
        ::unlinkat(to_dir, to, 0);
        return fail(IoError::from_errno(error));
    }
    return done;
}

// What tells a leftover from another program's file of the same name shape.
enum class LeftoverProof {
    Name,  // the prefix carries the product's word
    Mark,  // the file carries our mark
};

Result<std::size_t, IoError> remove_temp_files(int folder_fd, std::string_view prefix, LeftoverProof proof) {
    // "." below the descriptor is the folder itself, opened for reading this time.
    int listing = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return fail(IoError::from_errno(errno));
    FolderStream folder{::fdopendir(listing)};
    if (!folder.stream) {
        const int error = errno;
        ::close(listing);
        return fail(IoError::from_errno(error));
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(folder.stream)) {
        if (!is_temp_file_name(entry->d_name, prefix)) continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        struct stat info {};
        if (::fstatat(listing, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (proof == LeftoverProof::Mark && !has_temp_file_mark_at(listing, entry->d_name)) continue;
        // Swapped for a folder meanwhile: unlinkat refuses it. Swapped for a link: the link goes,
        // never its target.
        if (::unlinkat(listing, entry->d_name, 0) == 0) ++removed;
    }
    return removed;
}

// A file without a name in `folder`, with `mode` less the umask, carrying our mark; none where
// the file system makes no unnamed files or keeps no mark.
UniqueFd unnamed_marked_file(int folder, mode_t mode) {
    UniqueFd file(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (!file || !mark_temp_file(file.get())) return UniqueFd();
    return file;
}

// Links the unnamed file `fd` into `folder` as `name`, never over an existing entry: 0, or the
// errno (EEXIST when the name is taken).
int give_name(int fd, int folder, const std::string& name) {
    // Through its /proc entry: linking a descriptor itself (AT_EMPTY_PATH) needs a privilege.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

}  // namespace

bool is_temp_file_name(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kNameRandomCharacters || !name.starts_with(prefix)) return false;
    for (char c : name.substr(prefix.size())) {
        if (kNameCharacters.find(c) == std::string_view::npos) return false;
    }
    return true;
}

Result<std::size_t, IoError> remove_leftover_temp_files(int folder_fd, std::string_view prefix) {
    return remove_temp_files(folder_fd, prefix, LeftoverProof::Name);
}

Result<std::size_t, IoError> remove_marked_temp_files(int folder_fd) {
    return remove_temp_files(folder_fd, kTempNamePrefix, LeftoverProof::Mark);
}

Result<TempFile, IoError> TempFile::create_beside(const AnchoredPath& beside, mode_t mode, std::string_view prefix) {
    // Anything else would name a file in another folder, or none at all.
    if (prefix.empty() || prefix.find('/') != std::string_view::npos || prefix.find('\0') != std::string_view::npos) {
        return fail(IoError::from_errno(EINVAL));
    }
    if (int fault = beside.injected_fault(FileOp::CreateTemp)) return fail(IoError::from_errno(fault));
    auto folder = beside.duplicate_folder();
    if (!folder) return fail(std::move(folder).error());
    // A file marked before it has a name: a process killed at any moment leaves either nothing
    // or a file that carries our mark. A file system that makes no unnamed files gets a named
    // one, marked right after it is made.
    UniqueFd unnamed = unnamed_marked_file(folder->get(), mode);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        auto name = random_name(prefix);
        if (!name) return fail(std::move(name).error());
        if (unnamed) {
            const int error = give_name(unnamed.get(), folder->get(), *name);
            if (error == 0) return TempFile(std::move(*folder), std::move(*name), std::move(unnamed), beside.faults());
            if (error == EEXIST) continue;
            unnamed.reset();  // naming it is refused here (no /proc): a named file instead
        }
        // The kernel applies the umask (and a default ACL) to `mode`, as for any new file.
        int fd = ::openat(folder->get(), name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Without the mark (a file system that keeps none) the file works all the same; only
            // a leftover of it would stay.
            (void)mark_temp_file(fd);
            return TempFile(std::move(*folder), std::move(*name), UniqueFd(fd), beside.faults());
        }
        if (errno != EEXIST) return fail(IoError::from_errno(errno));
    }
    return fail(IoError::from_errno(EEXIST));
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        remove();
        folder_ = std::move(other.folder_);
        name_ = std::move(other.name_);
        fd_ = std::move(other.fd_);
        faults_ = other.faults_;
    }
    return *this;
}

TempFile::~TempFile() { remove(); }

void TempFile::remove() {
    if (fd_.valid()) ::unlinkat(folder_.get(), name_.c_str(), 0);
    fd_.reset();
    folder_.reset();
}

Status<IoError> TempFile::write_all(std::string_view bytes) {
    if (int fault = injected_fault(FileOp::Write)) return fail(IoError::from_errno(fault));
    return zelvora::write_all(fd_.get(), bytes);
}

Status<IoError> TempFile::sync() {
    if (int fault = injected_fault(FileOp::Sync)) return fail(IoError::from_errno(fault));
    return sync_file(fd_.get());
}

UniqueFd TempFile::disown() && {
    clear_temp_file_mark(fd_.get());
    folder_.reset();
    return std::move(fd_);
}

Result<UniqueFd, IoError> TempFile::persist(const AnchoredPath& target, MoveMode mode) && {
    TempFile self = std::move(*this);  // removed on every failure below
    if (int fault = target.injected_fault(FileOp::Move)) return fail(IoError::from_errno(fault));
    auto to_dir = target.folder();
    if (!to_dir) return fail(std::move(to_dir).error());
    auto normal = clear_dos_attributes(self.fd_.get());
    if (!normal) return fail(std::move(normal).error());
    const char* to = target.leaf().c_str();
    if (mode == MoveMode::Replace) {
        // rename replaces a link at the target itself, never what it points to.
        if (::renameat(self.folder_.get(), self.name_.c_str(), *to_dir, to) != 0) {
            return fail(IoError::from_errno(errno));
        }
    } else {
        auto moved = rename_no_replace(self.folder_.get(), self.name_.c_str(), *to_dir, to);
        if (!moved) return fail(std::move(moved).error());
    }
    // Only once it has its final name: killed before, it is still a marked leftover.
    clear_temp_file_mark(self.fd_.get());
    self.folder_.reset();
    return std::move(self.fd_);
}

}  // namespace zelvora
