#include "launcher/self_update/executable_swap.hpp"

#include "platform/files/file_access.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace zelvora {
namespace {

std::string text_of(const IoError& error) { return error.description(); }

// renameat2 within the folder of `to`, where every name of the swap lives.
Status<IoError> rename_in_folder(const std::string& from, const AnchoredPath& to, unsigned flags) {
    if (int fault = to.injected_fault(FileOp::Move)) return fail(IoError::from_errno(fault));
    auto folder = to.folder();
    if (!folder) return fail(std::move(folder).error());
    if (::renameat2(*folder, from.c_str(), *folder, to.leaf().c_str(), flags) == 0) return done;
    if (flags == RENAME_NOREPLACE && errno == EINVAL) {
        // No RENAME_NOREPLACE on this file system; the lock keeps every cooperating process away.
        if (::renameat(*folder, from.c_str(), *folder, to.leaf().c_str()) == 0) return done;
    }
    return fail(IoError::from_errno(errno));
}

bool exchange_unsupported(const IoError& error) { return error.os_code() == EINVAL || error.os_code() == ENOSYS; }

}  // namespace

Result<ExecutableSwap> swap_in_new_executable(TempFile temp, const AnchoredPath& executable,
                                              const AnchoredPath& previous) {
    const std::string temp_name = temp.name();
    auto exchanged = rename_in_folder(temp_name, executable, RENAME_EXCHANGE);
    if (exchanged) {
        // The new file runs under the launcher's name; the old one sits under the temporary name.
        auto kept = rename_in_folder(temp_name, previous, RENAME_NOREPLACE);
        if (kept) {
            std::move(temp).disown();
            return ExecutableSwap(ExecutableSwap::Method::exchange, executable, previous);
        }
        if (auto back = rename_in_folder(temp_name, executable, RENAME_EXCHANGE); !back) {
            // The old executable is still under the temporary name: it must not be removed with it.
            std::move(temp).disown();
            return fail(text_of(back.error()));
        }
        return fail(text_of(kept.error()));  // the temporary file, new again, is removed
    }
    if (!exchange_unsupported(exchanged.error())) return fail(text_of(exchanged.error()));

    // Two renames: for a moment the launcher's name is empty.
    if (auto aside = rename_in_folder(executable.leaf(), previous, RENAME_NOREPLACE); !aside) {
        return fail(text_of(aside.error()));
    }
    auto moved = std::move(temp).persist(executable, MoveMode::Replace);
    if (!moved) {
        if (auto back = rename_in_folder(previous.leaf(), executable, RENAME_NOREPLACE); !back) {
            return fail(text_of(back.error()));
        }
        return fail(std::string(kPersistFailedPrefix) + text_of(moved.error()));
    }
    return ExecutableSwap(ExecutableSwap::Method::renames, executable, previous);
}

Status<> ExecutableSwap::roll_back() {
    if (method_ == Method::exchange) {
        if (auto back = rename_in_folder(previous_->leaf(), *executable_, RENAME_EXCHANGE); !back) {
            return fail(text_of(back.error()));
        }
        (void)remove_file(*previous_);
        return done;
    }
    if (auto removed = remove_file(*executable_); !removed) return fail(text_of(removed.error()));
    if (auto back = rename_in_folder(previous_->leaf(), *executable_, RENAME_NOREPLACE); !back) {
        return fail(text_of(back.error()));
    }
    return done;
}

}  // namespace zelvora
