/*
 * Walks the ':'-separated search path one entry at a time, cutting off the text before the next
 * ':' and then dropping it along with that ':'.
 */
#include "platform/processes/program_search.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora {

std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view search_path) {
    while (true) {
        const std::size_t end = search_path.find(':');
        const std::string_view folder = search_path.substr(0, end);
        if (!folder.empty() && folder.front() == '/') {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            struct stat info {};
            // stat follows links, and AT_EACCESS checks execute permission with the effective ids.
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0) {
                return candidate;
            }
        }
        // For "/usr/bin::bin", "/usr/bin" is tried, the empty entry and the relative "bin" are
        // skipped, and then nullopt is returned.
        if (end == std::string_view::npos) return std::nullopt;
        search_path.remove_prefix(end + 1);
    }
}

}  // namespace zelvora
