#pragma once
// The record of one check of the game folder, and the items the update run works through.

#include "engine/records/records.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zelvora {

// An index into LANGUAGES: 0 "ru", 1 "en", 2 "uk"; 0 also when nothing is found.
using ClientLanguage = std::uint32_t;

enum class NeededKind {
    Plain,         // missing or different: installed over whatever is there and journaled
    SettingsFile,  // a client settings file with nothing at its path: installed only where none exists
    Variant,       // a live ".dat" file that matches none of its language variants
};

struct NeededItem {
    Entry target;  // the catalogue path; a Variant carries the preferred variant's size and digest
    NeededKind kind = NeededKind::Plain;
    std::vector<Entry> candidates;  // Variant only: the listed variants in the order ru, en, uk

    bool operator==(const NeededItem&) const = default;
};

struct CleanupItem {
    std::string path;                    // the legacy row or journal path as written
    std::optional<Entry> journal_entry;  // journal items: removed only while they still match it

    bool operator==(const CleanupItem&) const = default;
};

struct CheckResult {
    std::filesystem::path folder;
    Manifest manifest;
    std::vector<NeededItem> needed_items;    // catalogue order
    std::vector<CleanupItem> cleanup_items;  // legacy items first, then journal items
    ClientLanguage client_language = 0;
    std::uint64_t files_to_check = 0;
    bool settings_migration = false;
    bool launch_present = false;

    bool operator==(const CheckResult&) const = default;
};

}  // namespace zelvora
