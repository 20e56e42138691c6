#pragma once
// The managed-files journal ".zelvora-managed-v1.jsonl": which files of the game folder the
// launcher installed itself, and with which content, so that a file that leaves the catalogue
// is removed only while it is still exactly what the launcher put there.
//
// One Entry per line in its compact JSON form. An install appends LF, the record, LF (so a
// partial last line of another writer never swallows the record); the rewrite after an update
// writes each record followed by LF. The reader skips every line that is not a usable record.

#include "common/result/result.hpp"
#include "engine/records/records.hpp"
#include "platform/files/file_faults.hpp"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zelvora {

inline constexpr std::string_view kJournalTooLargeText = "Журнал оновлень завеликий.";

// Paths lower-cased by the full Unicode rules (unicode_lower).
using LowerPathSet = std::unordered_set<std::string>;
// The journal in memory: the lower-cased path of each record to the record as written.
using JournalMap = std::unordered_map<std::string, Entry>;

// The records of the game folder's journal; empty when there is none. Errors: the refusal of
// resolve_in_game_folder, the system's description of an open or read error (a file in use is
// not turned into "ZELVORA_CLOSE_GAME"), "Журнал оновлень завеликий." above MAX_JSON_BYTES.
Result<JournalMap, std::string> read_journal(const std::filesystem::path& folder, const FileFaults* faults = nullptr);

// Adds the usable records of `bytes` to `map`: lines split at LF (a CR before it is whitespace),
// each holding one Entry and nothing else, whose path is a valid catalogue path that is neither
// protected nor a settings file. A later record replaces an earlier one whose path differs at
// most in letter case.
void parse_journal(std::string_view bytes, JournalMap& map);

// Appends LF, the record, LF at the end of the journal, creating it when missing, then hides it.
// Errors: the refusal of resolve_in_game_folder, or the system's description.
Status<> append_journal_entry(const std::filesystem::path& folder, const Entry& entry,
                              const FileFaults* faults = nullptr);

// The lower-cased paths of the catalogue's files.
LowerPathSet catalogue_path_set(std::span<const Entry> files);

// Compacts the journal to the records whose lower-cased path is in `catalogue_paths`, each
// followed by LF, written to a temporary file that is flushed and then moved over the journal
// (so a failure leaves the old journal whole); the journal is then hidden. An absent journal, or
// one without a usable record, is left as it is.
Status<> rewrite_journal(const std::filesystem::path& folder, const LowerPathSet& catalogue_paths,
                         const FileFaults* faults = nullptr);

}  // namespace zelvora
