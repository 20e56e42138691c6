#pragma once
// Replacing a service file of the game folder as a whole: the new content goes to a temporary
// file beside it, which is flushed to stable storage and then moved over the file, so a reader
// sees either the old file or the complete new one. The moved file is then hidden.

#include "common/result/result.hpp"
#include "engine/game_folder/game_path.hpp"
#include "platform/files/temp_file.hpp"

#include <string>
#include <string_view>

namespace zelvora {

// Errors: the system's description of a failed create, write or flush; for the move
// "failed to persist temporary file: " (kPersistFailedPrefix) and the description. The temporary
// file never survives a failure; hiding the moved file is best effort.
Status<> replace_service_file(const GamePath& target, std::string_view content);

}  // namespace zelvora
