#include "engine/journal/service_file_write.hpp"

#include "platform/files/hide_file.hpp"
#include "platform/files/temp_file.hpp"

namespace zelvora {

Status<> replace_service_file(const GamePath& target, std::string_view content) {
    auto temp = TempFile::create_beside(target.location());
    if (!temp) return fail(temp.error().description());
    if (auto written = temp->write_all(content); !written) return fail(written.error().description());
    if (auto synced = temp->sync(); !synced) return fail(synced.error().description());
    auto moved = std::move(*temp).persist(target.location(), MoveMode::Replace);
    if (!moved) return fail(std::string(kPersistFailedPrefix) + moved.error().description());
    // Through the moved file's own descriptor, so nothing swapped in at the name is touched.
    (void)hide_open_file(moved->get());
    return done;
}

}  // namespace zelvora
