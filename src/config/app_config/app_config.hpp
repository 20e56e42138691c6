#pragma once
// The program's built-in configuration: identity, version, the one window, the page's
// content-security policy and the shell operations the page may call. Nothing of it is read
// from a file or the command line, and nothing changes while the program runs.

#include "build_config.hpp"
#include "common/result/result.hpp"
#include "config/app_config/semver.hpp"
#include "config/assets/asset_table.hpp"
#include "config/assets/program_icon.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

inline constexpr std::string_view kProductName = "ZELVORA Updater";
// The one version text, set by the build (CMake's LAUNCHER_VERSION).
inline constexpr std::string_view kAppVersion = build::LAUNCHER_VERSION;
// Names the per-user configuration and data folders.
inline constexpr std::string_view kAppIdentifier = "com.zelvora.updater";
inline constexpr std::string_view kPackageName = "zelvora-updater";

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "ZELVORA \u00b7 Corvel x1";

// The global object through which the page reaches the native side:
// __ZELVORA__.invoke(command, args) and __ZELVORA__.listen(event, handler).
inline constexpr std::string_view kBridgeObjectName = "__ZELVORA__";

// The page talks to native code through WebKit script message handlers, which no fetch
// directive governs. The two connect-src sources name the bridge channel ("zlv:" and
// "http://zlipc.invalid"); the host lies in the reserved "invalid" domain, so neither source
// can ever reach a network address.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "media-src 'self'; connect-src zlv: http://zlipc.invalid; object-src 'none'; base-uri 'none'";
static_assert(kContentSecurityPolicy.size() == 170);

// Shell operations the page may ask for by name; every other one is refused.
inline constexpr std::string_view kListenOperation = "listen";
inline constexpr std::string_view kUnlistenOperation = "unlisten";
inline constexpr std::string_view kStartDraggingOperation = "start_dragging";

// A colour of 8 bits a channel, fully opaque.
struct RgbColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// One window. Member defaults are the shell's own defaults; main_window_settings() moves
// the program's choices away from them.
struct WindowSettings {
    std::string label = std::string(kMainWindowLabel);
    std::string page = std::string(kStartPage);  // served from the asset table
    bool create = true;                          // created when the shell starts
    std::string title = "Window";
    int width = 800;  // logical units; start-up then imposes 1024 x 768 device pixels
    int height = 600;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool visible = true;
    bool decorations = true;
    bool shadow = true;
    bool focus = true;  // takes the keyboard focus when shown
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    bool drag_drop_enabled = true;      // dropped files go to the web view (which must not navigate)
    bool incognito = false;             // storage kept between runs: the language choice survives
    bool zoom_hotkeys_enabled = false;  // only start-up sets the zoom
    bool https_scheme = false;          // the page origin is plain http on loopback
    // What the window and its web view show until the page paints; unset, the theme's colour.
    std::optional<RgbColor> background_color;

    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowSettings> windows;  // exactly one, labelled "main"
    std::string csp;
    bool global_bridge = false;  // the shell injects the bridge object into the page
    // Build time only, kept for reference: the page folder (relative to the configuration sources) and the icon.
    std::string page_folder;
    std::vector<std::string> bundle_icon;
};

struct PackageIdentity {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct PermissionGrant {
    std::string_view operation;
    std::string_view window_label;   // matched by name
    bool local_content_only = true;  // only while the window shows the page of the asset table
};

struct PagePermissions {
    std::vector<PermissionGrant> grants;
};

// Whether the page of `window_label` may call the shell operation `operation`.
// `local_content` tells whether the window currently shows the asset table's page.
bool page_may_call(const PagePermissions& permissions, std::string_view operation, std::string_view window_label,
                   bool local_content);

struct AppContext {
    AppConfig config;
    AssetTable assets;
    std::optional<IconImage> window_icon;  // absent when the icon cannot be read
    PackageIdentity package;
    PagePermissions permissions;
};

WindowSettings main_window_settings();
AppConfig app_config();
PagePermissions page_permissions();
// Fails when `version_text` is not a semantic version.
Result<PackageIdentity> package_identity(std::string_view version_text);

// The whole context, once per run. Fails only when the built-in version text does not parse,
// which start-up treats as fatal.
Result<AppContext> build_context(AssetTable assets);
// The same with the icon file given (the program passes kProgramIconFile).
Result<AppContext> build_context(AssetTable assets, std::span<const std::uint8_t> icon_file);

}  // namespace zelvora
