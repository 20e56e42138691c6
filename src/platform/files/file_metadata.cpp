/*
 * Reads an entry's metadata through its folder descriptor with statx, never following a link at
 * the leaf, and merges in the stored attribute bits. metadata and regular_file_metadata first
 * honour an injected Metadata fault and resolve the AnchoredPath's folder, then call metadata_at;
 * the filesystem::path overload anchors the path before that. The attribute bits combine the
 * stored value with bits that the entry's kind forces.
 */
#include "platform/files/file_metadata.hpp"

#include "platform/files/dos_attributes.hpp"
#include "platform/files/file_attributes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace zelvora {

namespace {

// Clamps the seconds to one below the largest whole count the clock's duration holds, so adding
// the nanoseconds and converting cannot overflow; far stamps saturate instead of wrapping.
std::chrono::system_clock::time_point to_time_point(const struct statx_timestamp& stamp) {
    // Anyone can stamp a file with a year like 2300; keep the conversion to nanoseconds in range.
    constexpr std::int64_t kLimit =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::duration::max()).count() - 1;
    const std::int64_t seconds = std::clamp<std::int64_t>(stamp.tv_sec, -kLimit, kLimit);
    auto since_epoch = std::chrono::seconds(seconds) + std::chrono::nanoseconds(stamp.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISLNK(mode)) return FileKind::SymbolicLink;
    return FileKind::Other;
}

// Example: a folder with stored 0x81 keeps 0x1 and gains 0x10, giving 0x11; a regular file with
// nothing stored gives 0x80.
std::uint32_t attributes_of(FileKind kind, std::uint32_t stored) {
    // The file's type decides the directory and reparse-point bits, whatever a stored value says.
    std::uint32_t bits = stored & ~(kAttributeDirectory | kAttributeReparsePoint | kAttributeNormal);
    if (kind == FileKind::Directory) bits |= kAttributeDirectory;
    if (kind == FileKind::SymbolicLink) bits |= kAttributeReparsePoint;
    return bits == 0 ? kAttributeNormal : bits;
}

}  // namespace

Result<FileMetadata, IoError> metadata_at(int dirfd, const std::string& name) {
    struct statx info {};
    if (::statx(dirfd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &info) !=
        0) {
        return fail(IoError::from_errno(errno));
    }
    FileMetadata result;
    result.kind = kind_of(info.stx_mode);
    std::uint32_t stored = 0;
    // Only regular files and folders have their stored value read; a link gets just 0x400 and a
    // FIFO, socket or device gets 0x80.
    if (result.kind == FileKind::Regular || result.kind == FileKind::Directory) {
        stored = read_dos_attributes_at(dirfd, name);
    }
    result.attributes = attributes_of(result.kind, stored);
    result.size = info.stx_size;
    result.modified = to_time_point(info.stx_mtime);
    // stx_mask tells whether the kernel filled in the birth time it was asked for; without it
    // `created` stays empty.
    if (info.stx_mask & STATX_BTIME) result.created = to_time_point(info.stx_btime);
    // statx gives the device as major and minor numbers; makedev packs them into a dev_t so it
    // compares with stat's st_dev, as hide_regular_file does.
    result.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    result.inode = info.stx_ino;
    result.mode = info.stx_mode;
    return result;
}

Result<FileKind, IoError> kind_at(int dirfd, const std::string& name) {
    struct statx info {};
    // Only STATX_TYPE is requested, and the stored attributes are never read here.
    if (::statx(dirfd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &info) != 0) {
        return fail(IoError::from_errno(errno));
    }
    return kind_of(info.stx_mode);
}

Result<FileMetadata, IoError> metadata(const AnchoredPath& path) {
    // An injected fault fails before any system call is made.
    if (int fault = path.injected_fault(FileOp::Metadata)) return fail(IoError::from_errno(fault));
    auto dir = path.folder();
    if (!dir) return fail(std::move(dir).error());
    return metadata_at(*dir, path.leaf());
}

Result<FileMetadata, IoError> regular_file_metadata(const AnchoredPath& path) {
    auto result = metadata(path);
    // Errors pass through unchanged; only a successful result for a non-regular entry becomes "Not
    // a regular file".
    if (result && !result->is_regular()) return fail(IoError::not_regular_file());
    return result;
}

Result<FileMetadata, IoError> regular_file_metadata(const std::filesystem::path& path) {
    auto anchored = AnchoredPath::from_path(path);
    if (!anchored) return fail(std::move(anchored).error());
    return regular_file_metadata(*anchored);
}

}  // namespace zelvora
