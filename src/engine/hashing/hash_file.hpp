#pragma once
// Whether a file below the game folder matches one of some candidate entries: by size first,
// then by SHA-256, reading through one buffer with a cancellation test before every read.

#include "platform/files/result.hpp"
#include "engine/game_folder/game_path.hpp"
#include "engine/records/records.hpp"

#include <cstddef>
#include <span>
#include <stop_token>

namespace zelvora {

inline constexpr std::size_t HASH_CHUNK_BYTES = 262'144;

// True on a match; false when the file is missing or matches none (a file whose size fits no
// candidate is not read). Errors are the file system's plain text, or "ZELVORA_CANCELLED".
Result<bool> hash_file(const GamePath& path, std::span<const Entry> candidates, std::stop_token stop);

}  // namespace zelvora
