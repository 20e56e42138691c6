#pragma once
// The two error texts that callers compare byte for byte instead of showing them.

#include <string>
#include <string_view>

namespace zelvora {

// The user stopped the operation.
inline constexpr std::string_view kCancelledText = "ZELVORA_CANCELLED";
// A game file is in use or a game process runs: the game must be closed first.
inline constexpr std::string_view kCloseGameText = "ZELVORA_CLOSE_GAME";

inline std::string cancelled_error() { return std::string(kCancelledText); }

}  // namespace zelvora
