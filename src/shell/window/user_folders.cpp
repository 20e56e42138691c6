/*
 * Resolves the per-user configuration and data folders by joining GLib's user directories with the
 * identifier, failing with a text that names the folder when the base is missing or relative or
 * the identifier is empty.
 */
#include "shell/window/user_folders.hpp"

#include <glib.h>

namespace zelvora {
namespace {

Result<std::filesystem::path> below(const char* base, std::string_view identifier, const char* what) {
    // A relative base would put the folder below whatever the current folder happens to be.
    if (base == nullptr || identifier.empty()) {
        return fail(std::string("cannot resolve the user's ") + what + " folder");
    }
    if (!g_path_is_absolute(base)) {
        return fail(std::string("cannot resolve the user's ") + what + " folder: \"" + base +
                    "\" is not an absolute path");
    }
    // For example, base /home/u/.config with identifier app gives /home/u/.config/app.
    return std::filesystem::path(base) / std::filesystem::path(std::string(identifier));
}

}  // namespace

Result<std::filesystem::path> user_config_folder(std::string_view identifier) {
    return below(g_get_user_config_dir(), identifier, "configuration");
}

Result<std::filesystem::path> user_data_folder(std::string_view identifier) {
    return below(g_get_user_data_dir(), identifier, "data");
}

}  // namespace zelvora
