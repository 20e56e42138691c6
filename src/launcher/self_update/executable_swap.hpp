#pragma once
// Swapping a verified new executable in for the running one, in the executable's folder.
//
// Where the file system can exchange two names in one step (renameat2 with RENAME_EXCHANGE),
// the new file and the running executable trade names, and the old one then takes the
// previous-copy name; the roll-back trades them back. The launcher's name is never empty, so a
// crash at any moment leaves a runnable launcher there; one between the two steps leaves the
// old executable under the download's name (launcher_download_prefix), which the next start
// removes with a leftover download. Elsewhere the executable is renamed to the previous-copy
// name and the new file moved into its place, with the same roll-back.

#include "common/result/result.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/temp_file.hpp"
#include "platform/files/unique_fd.hpp"

#include <string>

namespace zelvora {

class ExecutableSwap {
public:
    // Puts the old executable back under its name and removes the new one. After a failed step
    // the files stay as that step found them and its text is the answer. Once the old
    // executable is back, a new copy that cannot be removed is left under the previous-copy
    // name, where the next start removes it.
    Status<> roll_back();

private:
    friend Result<ExecutableSwap> swap_in_new_executable(TempFile temp, const AnchoredPath& executable,
                                                         const AnchoredPath& previous);
    enum class Method { exchange, renames };
    ExecutableSwap(Method method, const AnchoredPath& executable, const AnchoredPath& previous)
        : method_(method), executable_(&executable), previous_(&previous) {}

    Method method_;
    const AnchoredPath* executable_;
    const AnchoredPath* previous_;
};

// Leaves the new file under the executable's name and the old executable under the previous
// name. `previous` must not exist. On failure nothing has changed, or the text is that of the
// roll-back step that failed. Both paths must outlive the swap.
Result<ExecutableSwap> swap_in_new_executable(TempFile temp, const AnchoredPath& executable,
                                              const AnchoredPath& previous);

}  // namespace zelvora
