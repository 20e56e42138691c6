// The gate's Linux environment: the linked web engine is the runtime, so start-up goes on
// without a dialog; the temporary folder lands in the system's temporary folder.

#include "app/webview_gate_linux/linux_gate_environment.hpp"

#include "app/webview_gate/webview_gate.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace zelvora {
namespace {

class NoBrowser final : public BrowserOpener {
public:
    Status<> open(std::string_view) override {
        ++opened;
        return done;
    }
    int opened = 0;
};

TEST(LinuxGateEnvironmentTest, TheLinkedEngineIsAPresentRuntimeSoNoDialogIsShown) {
    NoBrowser browser;
    LinuxGateEnvironment environment(browser, {});
    auto version = environment.runtime_version();
    ASSERT_TRUE(version.ok());
    EXPECT_FALSE(version->empty());
    EXPECT_TRUE(webview2_available(environment));
    // Without a display a dialog would fail and the fallback box would answer No: true here
    // means none was needed.
    EXPECT_TRUE(ensure_webview2(environment));
    EXPECT_TRUE(ensure_web_view_runtime());
    EXPECT_EQ(browser.opened, 0);
}

TEST(LinuxGateEnvironmentTest, TheTemporaryFolderIsMadeInTheSystemsTemporaryFolderAndRemoved) {
    NoBrowser browser;
    LinuxGateEnvironment environment(browser, {});
    auto folder = environment.create_temp_folder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(folder->parent_path(), std::filesystem::temp_directory_path());
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    environment.remove_folder(*folder);
    EXPECT_FALSE(std::filesystem::exists(*folder));
}

TEST(LinuxGateEnvironmentTest, TheClockMovesOnBySleeping) {
    NoBrowser browser;
    LinuxGateEnvironment environment(browser, {});
    const auto before = environment.now();
    environment.sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(environment.now() - before, std::chrono::milliseconds(5));
}

}  // namespace
}  // namespace zelvora
