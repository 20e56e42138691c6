/*
 * Checks the fixed application settings: product identity and version, the single main window, the
 * content security policy, the page's shell permissions, and the build context that brings config,
 * package identity, asset table and window icon together. The version is read from app_config,
 * from the build header and through package_identity, and the first test requires all three to
 * agree.
 */
#include "config/app_config/app_config.hpp"

#include "build_config.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {
namespace {

// package_identity parses the version text into a SemVer, which must print back to the same string
// config.version holds; authors and description come out empty.
TEST(AppConfig, IdentityAndVersionHaveOneSource) {
    const AppConfig config = app_config();
    EXPECT_EQ(config.product_name, "ZELVORA Updater");
    EXPECT_EQ(config.version, "0.2.10");
    EXPECT_EQ(std::string_view(build::LAUNCHER_VERSION), "0.2.10");
    EXPECT_EQ(config.identifier, "com.zelvora.updater");
    EXPECT_TRUE(config.global_bridge);
    EXPECT_EQ(config.page_folder, "../ui");
    EXPECT_EQ(config.bundle_icon, std::vector<std::string>{"icons/icon.ico"});

    auto package = package_identity(kAppVersion);
    ASSERT_TRUE(package.ok()) << package.error();
    EXPECT_EQ(package->name, "ZELVORA Updater");
    EXPECT_EQ(package->version, (SemVer{0, 2, 10, {}, {}}));
    EXPECT_EQ(to_string(package->version), config.version);
    EXPECT_EQ(package->authors, "");
    EXPECT_EQ(package->description, "");
    EXPECT_EQ(package->package_name, "zelvora-updater");
}

// A leading zero, a missing patch number, a "v" prefix and empty text each fail, so no identity is
// built from a version that does not parse.
TEST(AppConfig, PackageIdentityRefusesAVersionThatDoesNotParse) {
    for (std::string_view text : {"01.2.10", "0.2", "v0.2.10", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(package_identity(text).ok());
    }
}

TEST(AppConfig, OneHiddenFramelessMainWindow) {
    const AppConfig config = app_config();
    ASSERT_EQ(config.windows.size(), 1u);
    const WindowSettings& window = config.windows[0];

    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.page, "index.html");
    EXPECT_EQ(window.title, "ZELVORA \xc2\xb7 Corvel x1");
    // 19 characters but 20 bytes, because the middle dot takes two bytes in UTF-8.
    EXPECT_EQ(window.title.size(), 20u);
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 768);
    EXPECT_TRUE(window.create);
    EXPECT_TRUE(window.center);
    EXPECT_FALSE(window.resizable);
    EXPECT_FALSE(window.maximizable);
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.decorations);
    EXPECT_FALSE(window.shadow);
    EXPECT_EQ(window.background_color, (RgbColor{0x0b, 0x11, 0x1b}));  // the page's, #0b111b

    // Shell defaults the program relies on: everything else is the untouched default.
    WindowSettings expected;
    expected.title = window.title;
    expected.width = 1024;
    expected.height = 768;
    expected.center = true;
    expected.resizable = false;
    expected.maximizable = false;
    expected.visible = false;
    expected.decorations = false;
    expected.shadow = false;
    expected.background_color = window.background_color;
    // operator== compares every field, so moving any field away from its default without also
    // setting it in expected fails here.
    EXPECT_EQ(window, expected);
    EXPECT_TRUE(window.minimizable && window.closable && window.focus && window.drag_drop_enabled);
    EXPECT_FALSE(window.fullscreen || window.maximized || window.transparent || window.always_on_top ||
                 window.visible_on_all_workspaces || window.skip_taskbar || window.content_protected ||
                 window.incognito || window.zoom_hotkeys_enabled || window.https_scheme);
}

TEST(AppConfig, ContentSecurityPolicyIsEightDirectivesInOrder) {
    const std::string csp = app_config().csp;
    // The length pins the exact text, separators included, beyond the eight directives split out
    // below.
    EXPECT_EQ(csp.size(), 170u);

    std::vector<std::string> directives;
    std::size_t start = 0;
    // Splits on "; " and moves start past both characters; the text after the last separator is
    // pushed once the loop ends.
    for (std::size_t end; (end = csp.find("; ", start)) != std::string::npos; start = end + 2) {
        directives.push_back(csp.substr(start, end - start));
    }
    directives.push_back(csp.substr(start));
    const std::vector<std::string> expected = {
        "default-src 'self'",   "script-src 'self'", "style-src 'self'",
        "img-src 'self' data:", "media-src 'self'",  "connect-src zlv: http://zlipc.invalid",
        "object-src 'none'",    "base-uri 'none'",
    };
    EXPECT_EQ(directives, expected);
    // Neither inline script nor inline style is allowed.
    EXPECT_EQ(csp.find("unsafe"), std::string::npos);
}

// page_may_call matches operation names case-sensitively ("Listen" is refused). Even "listen" is
// refused unless the window is "main" and shows local content.
TEST(AppConfig, PageMayCallOnlyTheThreeGrantedShellOperations) {
    const PagePermissions permissions = page_permissions();
    EXPECT_EQ(permissions.grants.size(), 3u);

    struct Case {
        std::string_view operation;
        std::string_view window;
        bool local_content;
        bool allowed;
    };
    const Case cases[] = {
        {"listen", "main", true, true},
        {"unlisten", "main", true, true},
        {"start_dragging", "main", true, true},
        {"listen", "main", false, false},  // the window shows something other than our page
        {"listen", "other", true, false},
        {"Listen", "main", true, false},
        {"emit", "main", true, false},
        {"show", "main", true, false},
        {"hide", "main", true, false},
        {"minimize", "main", true, false},
        {"maximize", "main", true, false},
        {"close", "main", true, false},
        {"set_size", "main", true, false},
        {"set_title", "main", true, false},
        {"open_folder_dialog", "main", true, false},
        {"", "main", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " in " + std::string(c.window));
        EXPECT_EQ(page_may_call(permissions, c.operation, c.window, c.local_content), c.allowed);
    }
}

TEST(BuildContext, AssemblesConfigurationAssetsIconAndIdentity) {
    auto context = build_context(ASSET_TABLE);
    ASSERT_TRUE(context.ok()) << context.error();

    EXPECT_EQ(context->config.version, "0.2.10");
    EXPECT_EQ(context->package.version, (SemVer{0, 2, 10, {}, {}}));
    EXPECT_EQ(context->permissions.grants.size(), 3u);
    // The table is taken over as it is, not copied.
    EXPECT_EQ(context->assets.entries.data(), ASSET_TABLE.entries.data());
    EXPECT_EQ(context->assets.entries.size(), ASSET_TABLE.entries.size());

    // The window icon is the crest picture of the page, 256 x 256.
    ASSERT_TRUE(context->window_icon.has_value());
    EXPECT_EQ(context->window_icon->width, 256);
    EXPECT_EQ(context->window_icon->height, 256);
    // The icon bytes must be exactly the table's "/art/crest.png" entry.
    const auto crest = lookup_asset(ASSET_TABLE, "/art/crest.png");
    ASSERT_TRUE(crest.has_value());
    EXPECT_EQ(context->window_icon->png, *crest);
}

TEST(BuildContext, GoesOnWithoutAnIconThatCannotBeRead) {
    // Bytes that are not an image: build_context still succeeds, only without a window icon.
    const std::vector<std::uint8_t> not_an_icon = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'};
    auto context = build_context(ASSET_TABLE, not_an_icon);
    ASSERT_TRUE(context.ok()) << context.error();
    EXPECT_FALSE(context->window_icon.has_value());
}

}  // namespace
}  // namespace zelvora
