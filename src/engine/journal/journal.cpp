#include "engine/journal/journal.hpp"

#include "common/text/text_case.hpp"
#include "engine/catalogue/manifest_validation.hpp"
#include "engine/client_files/settings_files.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "engine/journal/service_file_write.hpp"
#include "engine/paths/path_rules.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/hide_file.hpp"

#include <algorithm>

namespace zelvora {
namespace {

// The journal is parsed as it is read, a line at a time, so a large journal never sits in memory
// whole (nor do the page faults of one large buffer cost time).
constexpr std::size_t kReadChunkBytes = 64 * 1024;

// One line as a record, or nothing when the line holds anything but one Entry and whitespace.
bool read_journal_line(std::string_view line, Entry& entry) {
    if (line.empty()) return false;  // the append layout leaves every other line empty
    JsonReader reader(line);
    return read_entry(reader, entry) && reader.finish();
}

bool is_journal_path(std::string_view path) {
    return is_valid_catalogue_path(path) && !is_protected_path(path) && !is_settings_path(path);
}

void add_journal_line(std::string_view line, JournalMap& map) {
    Entry entry;
    if (!read_journal_line(line, entry) || !is_journal_path(entry.path)) return;
    std::string key = unicode_lower(entry.path);
    map.insert_or_assign(std::move(key), std::move(entry));
}

Result<JournalMap, std::string> read_journal_at(const GamePath& journal) {
    auto file = open_sized_for_reading(journal.location());
    if (!file) {
        if (file.error().kind() == IoErrorKind::NotFound) return JournalMap{};
        return fail(file.error().description());
    }
    // A journal that is already too large is refused before any of it is parsed.
    if (file->size > MAX_JSON_BYTES) return fail(std::string(kJournalTooLargeText));
    // An injected read fault stands in for the first read, so it takes the real read's error path.
    const int read_fault = journal.location().injected_fault(FileOp::Read);
    JournalMap map;
    std::string chunk(kReadChunkBytes, '\0');
    std::string unfinished;  // the start of a line that goes on in the next read
    std::uint64_t total = 0;
    for (;;) {
        // Never more than one byte past the limit: enough to know that the journal is too large.
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), MAX_JSON_BYTES + 1 - total));
        const auto got = read_fault != 0 ? Result<std::size_t, IoError>(fail(IoError::from_errno(read_fault)))
                                         : read_some(file->fd.get(), std::span<char>(chunk.data(), wanted));
        if (!got) return fail(got.error().description());
        if (*got == 0) break;
        total += *got;
        if (total > MAX_JSON_BYTES) return fail(std::string(kJournalTooLargeText));

        std::string_view bytes(chunk.data(), *got);
        const std::size_t first_end = bytes.find('\n');
        if (first_end == std::string_view::npos) {
            unfinished.append(bytes);
            continue;
        }
        unfinished.append(bytes.substr(0, first_end));
        add_journal_line(unfinished, map);
        bytes.remove_prefix(first_end + 1);
        const std::size_t last_end = bytes.rfind('\n');
        if (last_end != std::string_view::npos) {
            parse_journal(bytes.substr(0, last_end), map);
            bytes.remove_prefix(last_end + 1);
        }
        unfinished.assign(bytes);
    }
    add_journal_line(unfinished, map);
    return map;
}

}  // namespace

void parse_journal(std::string_view bytes, JournalMap& map) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find('\n', start);
        add_journal_line(bytes.substr(start, end == std::string_view::npos ? end : end - start), map);
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

Result<JournalMap, std::string> read_journal(const std::filesystem::path& folder, const FileFaults* faults) {
    auto journal = resolve_in_game_folder(folder, kJournalName, faults);
    if (!journal) return fail(std::move(journal).error());
    return read_journal_at(*journal);
}

Status<> append_journal_entry(const std::filesystem::path& folder, const Entry& entry, const FileFaults* faults) {
    auto journal = resolve_in_game_folder(folder, kJournalName, faults);
    if (!journal) return fail(std::move(journal).error());

    std::string record;
    record.reserve(entry.path.size() + entry.sha256.size() + 64);
    record.push_back('\n');
    append_serialized_entry(record, entry);
    record.push_back('\n');

    auto file = open_for_append(journal->location());
    if (!file) return fail(file.error().description());
    if (int fault = journal->location().injected_fault(FileOp::Write)) {
        return fail(IoError::from_errno(fault).description());
    }
    if (auto written = write_all(file->get(), record); !written) return fail(written.error().description());
    // Through the open descriptor: the file just written, whatever happens at its name.
    (void)hide_open_file(file->get());
    return done;
}

LowerPathSet catalogue_path_set(std::span<const Entry> files) {
    LowerPathSet paths;
    paths.reserve(files.size());
    for (const Entry& file : files) paths.insert(unicode_lower(file.path));
    return paths;
}

Status<> rewrite_journal(const std::filesystem::path& folder, const LowerPathSet& catalogue_paths,
                         const FileFaults* faults) {
    auto journal = resolve_in_game_folder(folder, kJournalName, faults);
    if (!journal) return fail(std::move(journal).error());
    auto map = read_journal_at(*journal);
    if (!map) return fail(std::move(map).error());
    if (map->empty()) return done;

    std::string content;
    for (const auto& [key, entry] : *map) {
        if (!catalogue_paths.contains(key)) continue;
        append_serialized_entry(content, entry);
        content.push_back('\n');
    }
    return replace_service_file(*journal, content);
}

}  // namespace zelvora
