/*
 * Builds the progress record from a check's result and writes it as compact JSON by appending to
 * one string. state_from_check turns a CheckResult into an "available" or "ready" state with
 * nothing done yet. serialize_patch_state then writes every key in field order, using append_u64
 * and append_bool for scalars and the two field helpers for the list and the optional.
 * patch_state_to_json adds the "null" answer for an absent record.
 */
#include "engine/progress/patch_state.hpp"

#include "common/json/json_text.hpp"

#include <charconv>

namespace zelvora {
namespace {

// The JSON form is about 250 bytes with one source; one allocation covers the usual case.
constexpr std::size_t kInitialJsonCapacity = 256;

// Twenty characters hold the largest 64-bit unsigned value (18446744073709551615), so to_chars
// cannot run out of room, and only the span it wrote is appended.
void append_u64(std::string& out, std::uint64_t value) {
    char digits[20];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

}  // namespace

std::string_view patch_phase_name(PatchPhase phase) {
    switch (phase) {
        case PatchPhase::checking: return "checking";
        case PatchPhase::available: return "available";
        case PatchPhase::ready: return "ready";
        case PatchPhase::downloading: return "downloading";
        case PatchPhase::cleaning: return "cleaning";
    }
    // Reached only for a value outside the named phases, which is then reported as "ready".
    return "ready";
}

std::vector<std::string> source_names(std::span<const Source> sources) {
    std::vector<std::string> names;
    names.reserve(sources.size());
    for (const Source& source : sources) names.push_back(source.name);
    return names;
}

PatchState state_from_check(const CheckResult& check) {
    PatchState state;
    // Any one kind of work is enough for "available". For example, 2 needed items, no clean-up
    // items and the settings migration give "available" and a needed_files of 2 + 0 + 1 = 3.
    const bool has_work = !check.needed_items.empty() || !check.cleanup_items.empty() || check.settings_migration;
    state.phase = has_work ? PatchPhase::available : PatchPhase::ready;
    state.version = check.manifest.version;
    state.total_files = check.manifest.files.size();
    state.files_to_check = check.files_to_check;
    // The state stands for a finished check, so every file it was to look at counts as checked.
    state.checked_files = check.files_to_check;
    state.needed_files = check.needed_items.size() + check.cleanup_items.size() + (check.settings_migration ? 1 : 0);
    state.installed = check.launch_present;
    // Only needed items add bytes, each its target's size (a Variant's preferred variant).
    // Clean-up items and the migration add none.
    for (const NeededItem& item : check.needed_items) state.total_bytes += item.target.size;
    state.sources = source_names(check.manifest.sources);
    return state;
}

void patch_state_sources_field(std::span<const std::string> sources, std::string& out) {
    out.push_back('[');
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (i != 0) out.push_back(',');
        append_json_string(out, sources[i]);
    }
    out.push_back(']');
}

// An absent value is written as the JSON literal null rather than omitted, so the key is always
// present.
void patch_state_remaining_seconds_field(const std::optional<std::uint64_t>& remaining_seconds, std::string& out) {
    if (remaining_seconds) {
        append_u64(out, *remaining_seconds);
    } else {
        out += "null";
    }
}

void serialize_patch_state(const PatchState& state, std::string& out) {
    out += "{\"phase\":";
    append_json_string(out, patch_phase_name(state.phase));
    out += ",\"version\":";
    append_json_string(out, state.version);
    out += ",\"total_files\":";
    append_u64(out, state.total_files);
    out += ",\"files_to_check\":";
    append_u64(out, state.files_to_check);
    out += ",\"checked_files\":";
    append_u64(out, state.checked_files);
    out += ",\"needed_files\":";
    append_u64(out, state.needed_files);
    out += ",\"installed\":";
    append_bool(out, state.installed);
    out += ",\"total_bytes\":";
    append_u64(out, state.total_bytes);
    out += ",\"done_bytes\":";
    append_u64(out, state.done_bytes);
    out += ",\"done_files\":";
    append_u64(out, state.done_files);
    out += ",\"bytes_per_second\":";
    append_u64(out, state.bytes_per_second);
    out += ",\"remaining_seconds\":";
    patch_state_remaining_seconds_field(state.remaining_seconds, out);
    out += ",\"sources\":";
    patch_state_sources_field(state.sources, out);
    out += ",\"source\":";
    append_u64(out, state.source);
    out += ",\"slow\":";
    append_bool(out, state.slow);
    out.push_back('}');
}

// Reserving up front lets the usual record be written without the string reallocating.
std::string serialize_patch_state(const PatchState& state) {
    std::string out;
    out.reserve(kInitialJsonCapacity);
    serialize_patch_state(state, out);
    return out;
}

std::string patch_state_to_json(const std::optional<PatchState>& state) {
    if (!state) return "null";
    return serialize_patch_state(*state);
}

}  // namespace zelvora
