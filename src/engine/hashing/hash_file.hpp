#pragma once
// Whether a file below the game folder matches one of some candidate entries: by size first,
// then by SHA-256, reading through one buffer with a cancellation test before every read.

#include "common/result/result.hpp"
#include "engine/game_folder/game_file_opener.hpp"
#include "engine/game_folder/game_path.hpp"
#include "engine/hashing/sha256.hpp"
#include "engine/records/records.hpp"
#include "platform/files/file_access.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>

namespace zelvora {

inline constexpr std::size_t HASH_CHUNK_BYTES = 262'144;

// Matches files one after another through one read buffer and one digest context, for a caller
// that hashes many (the check). Each answer is hash_file's.
class FileMatcher {
public:
    Result<bool> matches(const GamePath& path, std::span<const Entry> candidates, std::stop_token stop);
    Result<bool> matches(GameFileOpener& files, std::string_view relative, std::span<const Entry> candidates,
                         std::stop_token stop);

private:
    Result<bool> matches_opened(const OpenedFile& file, std::span<const Entry> candidates, std::stop_token stop);

    std::unique_ptr<char[]> buffer_;  // HASH_CHUNK_BYTES, made at the first read
    std::optional<Sha256> sha_;       // likewise
};

// True on a match; false when the file is missing or matches none (a file whose size fits no
// candidate is not read). Errors are the file system's plain text, or "ZELVORA_CANCELLED".
Result<bool> hash_file(const GamePath& path, std::span<const Entry> candidates, std::stop_token stop);

}  // namespace zelvora
