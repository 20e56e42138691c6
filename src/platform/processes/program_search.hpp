#pragma once
// Finding a program by name in a search path (the form of the environment's PATH).

#include <filesystem>
#include <optional>
#include <string_view>

namespace zelvora {

// The first `name` in the ':'-separated folders of `search_path` that is an executable regular
// file (a link to one counts). Only absolute folders are searched: an empty or relative entry
// would name a folder below whatever the working folder is.
std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view search_path);

}  // namespace zelvora
