#pragma once
// Paths below the game folder that the engine knows by name, relative and with "/" between
// components, declared once for every part of the program that opens, protects or looks for
// them.

#include <string_view>

namespace zelvora {

// The game client's launch file, which every catalogue names as its launch path.
inline constexpr std::string_view kLaunchFilePath = "system/l2.exe";

// The launcher's service files in the root of the game folder.
inline constexpr std::string_view kUpdateLockName = ".zelvora-update.lock";
inline constexpr std::string_view kJournalName = ".zelvora-managed-v1.jsonl";
inline constexpr std::string_view kVerifiedCacheName = ".zelvora-verified-v1.bak";

// The client's settings under the names it reads, and under the product-prefixed names that
// older launchers kept, in the folder's root and in "system/".
inline constexpr std::string_view kClientIniPath = "system/L2Client.ini";
inline constexpr std::string_view kAccountsIniPath = "system/L2Accounts.ini";
inline constexpr std::string_view kRootZelvoraClientIniPath = "ZelvoraL2Client.ini";
inline constexpr std::string_view kRootZelvoraAccountsIniPath = "ZelvoraL2Accounts.ini";
inline constexpr std::string_view kSystemZelvoraClientIniPath = "system/ZelvoraL2Client.ini";
inline constexpr std::string_view kSystemZelvoraAccountsIniPath = "system/ZelvoraL2Accounts.ini";

}  // namespace zelvora
