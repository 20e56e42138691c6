#pragma once
// A named temporary file (a prefix, ".tmp" unless the caller names another, and six random
// characters) beside its target, deleted when dropped unless it was moved into place. It carries
// our mark (temp_file_mark.hpp) from before it has its name (where the file system makes unnamed
// files) until it has been moved into place, or until it is disowned.

#include "common/result/result.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/io_error.hpp"
#include "platform/files/unique_fd.hpp"

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora {

enum class MoveMode { Replace, NoReplace };

// Put before the system's description when a caller reports a failed persist.
inline constexpr std::string_view kPersistFailedPrefix = "failed to persist temporary file: ";

// The name prefix of the temporary files in the game folder, which is the launcher's own.
inline constexpr std::string_view kTempNamePrefix = ".tmp";

// True for a name that TempFile gives with `prefix`: the prefix and six characters of its
// alphabet (A-Z, a-z, 0-9).
bool is_temp_file_name(std::string_view name, std::string_view prefix = kTempNamePrefix);

// Removes, from the folder `folder_fd` (a descriptor of the folder, O_PATH is enough), every
// regular file whose name is_temp_file_name with `prefix`: what a process that died left of its
// temporary files. The prefix must carry the product's word, so that its name alone tells the
// file is ours. Links, folders and other kinds are left alone, and nothing is followed: a link
// is never a regular file here and removing a name never touches what it points to. Entries are
// removed while the folder is read, so nothing grows with its size. A file that cannot be
// removed is passed over. The answer is the number removed, or the error of opening the folder.
Result<std::size_t, IoError> remove_leftover_temp_files(int folder_fd, std::string_view prefix);

// As remove_leftover_temp_files for our ".tmp" names, which other programs make too (mkstemp's
// shape): only files that carry our mark (temp_file_mark.hpp) go.
Result<std::size_t, IoError> remove_marked_temp_files(int folder_fd);

class TempFile {
public:
    // Creates the file in the folder of `beside` (exclusively, never through a link) with
    // `mode` less the umask, the mode any new file of that kind gets, named `prefix` and six
    // random characters. A prefix that is empty or holds a "/" fails with EINVAL.
    static Result<TempFile, IoError> create_beside(const AnchoredPath& beside, mode_t mode = 0666,
                                                   std::string_view prefix = kTempNamePrefix);

    TempFile(TempFile&&) noexcept = default;
    TempFile& operator=(TempFile&& other) noexcept;
    ~TempFile();

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }

    Status<IoError> write_all(std::string_view bytes);
    Status<IoError> sync();

    // Clears the stored attributes ("normal"), then renames the file to `target`, which must be
    // in the same file system. NoReplace fails with AlreadyExists when the target exists. On
    // success the moved file's descriptor is the answer; on failure the temporary file is gone.
    Result<UniqueFd, IoError> persist(const AnchoredPath& target, MoveMode mode) &&;

    // For a caller that moved the file away under its name itself: the name is no longer
    // removed when this object goes. Gives the file's descriptor.
    UniqueFd disown() &&;

private:
    TempFile(UniqueFd folder, std::string name, UniqueFd fd, const FileFaults* faults)
        : folder_(std::move(folder)), name_(std::move(name)), fd_(std::move(fd)), faults_(faults) {}

    int injected_fault(FileOp op) const { return faults_ ? faults_->inject(op, name_) : 0; }
    void remove();

    UniqueFd folder_;
    std::string name_;
    UniqueFd fd_;
    const FileFaults* faults_;
};

}  // namespace zelvora
