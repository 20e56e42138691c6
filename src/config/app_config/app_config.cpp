/*
 * Builds the program's fixed configuration from the header's constants. build_context assembles
 * it: it first parses kAppVersion into a package identity and returns the failure before building
 * anything else. The rest of the context comes from app_config, page_permissions and the given
 * icon file.
 */
#include "config/app_config/app_config.hpp"

#include <algorithm>

namespace zelvora {

WindowSettings main_window_settings() {
    WindowSettings window;
    window.title = std::string(kMainWindowTitle);
    window.width = 1024;
    window.height = 768;
    window.center = true;
    window.resizable = false;
    window.maximizable = false;
    window.visible = false;  // start-up shows it once it is sized
    window.decorations = false;
    window.shadow = false;
    // The page's own background, so the window shows no other colour before the page paints.
    window.background_color = RgbColor{0x0b, 0x11, 0x1b};
    return window;
}

AppConfig app_config() {
    AppConfig config;
    config.product_name = std::string(kProductName);
    config.version = std::string(kAppVersion);
    config.identifier = std::string(kAppIdentifier);
    // main_window_settings supplies the only window, which keeps the label "main" from the
    // WindowSettings default.
    config.windows = {main_window_settings()};
    config.csp = std::string(kContentSecurityPolicy);
    config.global_bridge = true;
    config.page_folder = "../ui";
    config.bundle_icon = {"icons/icon.ico"};
    return config;
}

PagePermissions page_permissions() {
    PagePermissions permissions;
    // Each of the three operations is granted to the main window only, and only while that window
    // shows local content, because the third field is local_content_only.
    for (std::string_view operation : {kListenOperation, kUnlistenOperation, kStartDraggingOperation}) {
        permissions.grants.push_back({operation, kMainWindowLabel, true});
    }
    return permissions;
}

bool page_may_call(const PagePermissions& permissions, std::string_view operation, std::string_view window_label,
                   bool local_content) {
    // Deny by default: a call passes only when some grant names both the operation and the window,
    // and a local-only grant also needs local_content. With page_permissions, "listen" from "main"
    // while it shows a remote page is refused.
    return std::any_of(permissions.grants.begin(), permissions.grants.end(), [&](const PermissionGrant& grant) {
        return grant.operation == operation && grant.window_label == window_label &&
               (local_content || !grant.local_content_only);
    });
}

Result<PackageIdentity> package_identity(std::string_view version_text) {
    auto version = parse_semver(version_text);
    if (!version) return fail(std::move(version).error());
    PackageIdentity identity;
    identity.name = std::string(kProductName);
    identity.version = std::move(version).value();
    identity.package_name = std::string(kPackageName);
    return identity;
}

Result<AppContext> build_context(AssetTable assets, std::span<const std::uint8_t> icon_file) {
    auto package = package_identity(kAppVersion);
    // The message names the failing version text ahead of the parser's own error.
    if (!package) return fail("invalid launcher version \"" + std::string(kAppVersion) + "\": " + package.error());

    AppContext context;
    context.config = app_config();
    context.assets = assets;
    context.window_icon = png_image_from_icon(icon_file);
    context.package = std::move(package).value();
    context.permissions = page_permissions();
    return context;
}

Result<AppContext> build_context(AssetTable assets) { return build_context(assets, kProgramIconFile); }

}  // namespace zelvora
