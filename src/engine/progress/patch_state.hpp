#pragma once
// The progress and result record that the page shows: sent as "patch-progress" while a check or
// an update runs, and the answer of check_game and update_game.

#include "engine/records/check_result.hpp"
#include "engine/records/records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

enum class PatchPhase {
    checking,     // a check is running
    available,    // the last check found work: needed items, clean-up items or the settings migration
    ready,        // the last check found nothing to do
    downloading,  // the update run installs files
    cleaning,     // the update run removes legacy files and files that left the catalogue
};

// The word the page receives: "checking", "available", "ready", "downloading", "cleaning".
std::string_view patch_phase_name(PatchPhase phase);

// Fields in the order of the JSON keys.
struct PatchState {
    PatchPhase phase = PatchPhase::ready;
    std::string version;
    std::uint64_t total_files = 0;
    std::uint64_t files_to_check = 0;
    std::uint64_t checked_files = 0;
    std::uint64_t needed_files = 0;  // needed items + clean-up items + 1 for the settings migration
    bool installed = false;          // the launch file was present at the check
    std::uint64_t total_bytes = 0;
    std::uint64_t done_bytes = 0;
    std::uint64_t done_files = 0;
    std::uint64_t bytes_per_second = 0;
    std::optional<std::uint64_t> remaining_seconds;  // absent below 1 byte per second or before measuring
    std::vector<std::string> sources;                // source names, the default source first
    std::uint64_t source = 0;                        // index into sources of the source in use
    bool slow = false;

    bool operator==(const PatchState&) const = default;
};

// The state a check's result stands for: "available" or "ready", its counts and total bytes, the
// source names, and nothing done yet.
PatchState state_from_check(const CheckResult& check);

// The names of the sources, in order.
std::vector<std::string> source_names(std::span<const Source> sources);

// Appends the compact JSON object: the 15 keys in field order, no spaces, remaining_seconds
// null when absent.
void serialize_patch_state(const PatchState& state, std::string& out);
std::string serialize_patch_state(const PatchState& state);

// The values of the two fields that are not plain scalars.
void patch_state_sources_field(std::span<const std::string> sources, std::string& out);
void patch_state_remaining_seconds_field(const std::optional<std::uint64_t>& remaining_seconds, std::string& out);

// "null" without a record, else the record's JSON form.
std::string patch_state_to_json(const std::optional<PatchState>& state);

}  // namespace zelvora
