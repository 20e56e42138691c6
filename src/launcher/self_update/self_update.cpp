#include "launcher/self_update/self_update.hpp"

#include "engine/hashing/sha256.hpp"
#include "launcher/release/release_fetch.hpp"
#include "launcher/self_update/executable_path.hpp"
#include "launcher/self_update/executable_swap.hpp"
#include "launcher/self_update/side_paths.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/file_metadata.hpp"
#include "platform/files/lock_file.hpp"
#include "platform/files/temp_file.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace zelvora {
namespace {

bool is_error_status(long status) { return status >= 400 && status <= 599; }

std::string text_of(const IoError& error) { return error.description(); }

// A lock held by another process means another update of this executable is under way.
Result<LockFile> map_update_lock_error(Result<LockFile, IoError> opened) {
    if (opened) return std::move(opened).value();
    if (opened.error().is_lock_refused()) return fail(std::string(kLauncherUpdatingText));
    return fail(text_of(opened.error()));
}

// Streams the executable into the temporary file, counting and hashing every piece; nothing
// beyond the signed size is ever hashed or written.
Status<> download_executable(const LauncherSite& site, const Release& release, TempFile& target) {
    auto client = http_client(site.http);
    if (!client) return fail(std::move(client).error());

    const std::string url = site.origin + std::string(LAUNCHER_DOWNLOAD_PATH);
    std::uint64_t total = 0;
    Sha256 digest;
    auto on_head = [&](const ResponseHead& head) -> Status<> {
        if (is_error_status(head.status)) return fail(http_status_error(head.status, url));
        return done;
    };
    auto on_chunk = [&](std::span<const char> piece) -> Status<> {
        if (piece.size() > release.size - total) return fail(std::string(kLauncherSizeText));
        total += piece.size();
        digest.update(piece);
        if (auto written = target.write_all(std::string_view(piece.data(), piece.size())); !written) {
            return fail(text_of(written.error()));
        }
        return done;
    };
    if (auto got = (*client)->get(url, RequestOptions{}, on_head, on_chunk); !got) {
        return fail(std::move(got).error());
    }
    if (total != release.size || digest.hex_digest() != release.sha256) {
        return fail(std::string(kLauncherDigestText));
    }
    return done;
}

// A previous copy left by an earlier update makes room for the one this update leaves.
Status<> remove_old_previous_copy(const AnchoredPath& previous) {
    auto existing = regular_file_metadata(previous);
    if (!existing) {
        if (existing.error().kind() == IoErrorKind::NotFound) return done;
        return fail(text_of(existing.error()));
    }
    if (auto removed = remove_file(previous); !removed) return fail(text_of(removed.error()));
    return done;
}

}  // namespace

Status<> replace_running_launcher(const SelfUpdateEnvironment& environment) {
    auto found = fetch_release(environment.site);
    if (!found) return fail(std::move(found).error());
    if (!*found) return fail(std::string(kNoNewerLauncherText));
    const Release release = std::move(**found);

    auto reported = environment.executable_path();  // path A: what is started at the end
    if (!reported) return fail(std::move(reported).error());
    auto canonical = canonical_path(*reported);  // path C: where the files change
    if (!canonical) return fail(std::move(canonical).error());
    auto side = launcher_side_paths(*canonical);
    if (!side) return fail(std::move(side).error());
    auto download_prefix = launcher_download_prefix(*canonical);
    if (!download_prefix) return fail(std::move(download_prefix).error());

    auto lock_path = AnchoredPath::from_path(side->lock, environment.faults);
    if (!lock_path) return fail(text_of(lock_path.error()));
    auto lock = map_update_lock_error(open_regular_file(*lock_path, true));
    if (!lock) return fail(std::move(lock).error());

    auto executable = AnchoredPath::from_path(*canonical, environment.faults);
    if (!executable) return fail(text_of(executable.error()));
    auto previous = AnchoredPath::from_path(side->previous, environment.faults);
    if (!previous) return fail(text_of(previous.error()));

    // The new file gets the running executable's permission bits, so it runs like the old one.
    // Its name is one that only this launcher makes, so that the start-up clean-up of a killed
    // update removes it without touching anybody else's file in a folder that is not ours.
    auto running = metadata(*executable);
    if (!running) return fail(text_of(running.error()));
    auto temp = TempFile::create_beside(*executable, 0700, *download_prefix);
    if (!temp) return fail(text_of(temp.error()));
    if (::fchmod(temp->fd(), running->mode & 0777) != 0) return fail(text_of(IoError::from_errno(errno)));

    if (auto downloaded = download_executable(environment.site, release, *temp); !downloaded) return downloaded;
    if (auto synced = temp->sync(); !synced) return fail(text_of(synced.error()));

    if (auto removed = remove_old_previous_copy(*previous); !removed) return removed;

    auto swapped = swap_in_new_executable(std::move(*temp), *executable, *previous);
    if (!swapped) return fail(std::move(swapped).error());

    if (auto started = start_process_with_runas(*environment.starter, *reported); !started) {
        if (auto restored = swapped->roll_back(); !restored) return restored;
        return started;
    }

    lock->release();
    environment.request_exit(0);
    return done;
}

}  // namespace zelvora
