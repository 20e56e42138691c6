#include "app/startup/setup_app.hpp"

#include "app/startup/game_folder_choice.hpp"
#include "app/state/game_folder_file.hpp"
#include "config/app_config/app_config.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "platform/files/io_error.hpp"

#include <system_error>

namespace zelvora {
namespace {

// After a move to a display with another scale factor: the same device size, then the zoom
// for the new factor. Each step is tried whatever became of the other; on a failure the window
// keeps what it had.
void refit_page(AppWindow& window, double scale) {
    (void)window.set_content_size(WINDOW_SIZE.width, WINDOW_SIZE.height);
    if (scale > 0.0) (void)window.set_zoom(1.0 / scale);
}

// The text names the folder: "Not a directory" alone does not tell the user which one to fix.
Status<> create_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return fail("cannot create the folder \"" + folder.string() +
                    "\": " + IoError::from_errno(error.value()).description());
    }
    return done;
}

}  // namespace

Status<> setup_app(SetupHost& host) {
    AppWindow* window = host.find_window(kMainWindowLabel);
    if (window == nullptr) return fail(std::string(kMainWindowMissingText));

    if (auto sized = window->set_content_size(WINDOW_SIZE.width, WINDOW_SIZE.height); !sized) return sized;
    if (auto centred = window->centre(); !centred) return centred;
    auto scale = window->scale_factor();
    if (!scale) return fail(scale.error());
    if (!(*scale > 0.0)) return fail(std::string(kInvalidScaleFactorText));
    if (auto zoomed = window->set_zoom(1.0 / *scale); !zoomed) return zoomed;

    // The page is laid out for 1024 x 768 page pixels: at scale s it is zoomed by 1/s to fill
    // the 1024 x 768 device pixels exactly, also after the scale changes.
    window->on_scale_factor_changed([window](double new_scale) { refit_page(*window, new_scale); });

    auto config_folder = host.config_folder();
    if (!config_folder) return fail(config_folder.error());
    if (auto created = create_folder(*config_folder); !created) return created;
    std::filesystem::path game_folder_file = *config_folder / std::string(kGameFolderFileName);

    auto launcher_with_client = folder_with_game_client(launcher_folder(host.program_file()));
    std::optional<std::filesystem::path> remembered;
    if (auto text = read_game_folder_file(game_folder_file)) remembered = keep_if_absolute(std::move(*text));

    // Resolved even when a folder is already chosen: a data folder that cannot be resolved is
    // fatal either way.
    auto data_folder = host.data_folder();
    if (!data_folder) return fail(data_folder.error());
    std::filesystem::path game_folder =
        choose_game_folder(std::move(remembered), std::move(launcher_with_client), default_game_folder(*data_folder));

    hide_service_files(game_folder);

    host.manage_state(std::make_shared<LauncherState>(std::move(game_folder_file), std::move(game_folder)));

    if (auto shown = window->show(); !shown) return shown;
    host.spawn_previous_cleanup();
    return done;
}

}  // namespace zelvora
