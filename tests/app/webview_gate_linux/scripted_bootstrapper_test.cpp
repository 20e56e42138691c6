// The gate with a stand-in bootstrapper script: written to a real private folder, run with
// "/install", the folder removed afterwards. Only the probe and the dialogs are scripted.

#include "app/webview_gate/fake_gate_environment.hpp"
#include "app/webview_gate/webview_gate.hpp"
#include "app/webview_gate_linux/bootstrapper_files.hpp"
#include "app/webview_gate_linux/stored_bootstrapper.hpp"
#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using testing::ScratchFolder;

// Real folder, file and process steps below a scratch folder; everything else scripted.
class ScriptedBootstrapperEnvironment final : public testing::FakeGateEnvironment {
public:
    // The temporary parent and the script text are kept so that the real steps below can use them.
    // Every other step stays scripted by the fake base.
    ScriptedBootstrapperEnvironment(std::filesystem::path temp_parent, std::string bootstrapper)
        : temp_parent_(std::move(temp_parent)), bootstrapper_(std::move(bootstrapper)) {
        dialog_answer = 101;
    }

    // Each override first calls the fake base so that its records, such as `ran`, are still kept,
    // and discards the base's result. It then does the real step and returns that step's result
    // instead.
    Result<std::filesystem::path> create_temp_folder() override {
        (void)FakeGateEnvironment::create_temp_folder();
        return create_private_temp_folder(temp_parent_);
    }
    Status<> write_bootstrapper(const std::filesystem::path& file) override {
        (void)FakeGateEnvironment::write_bootstrapper(file);
        // The script text is written byte for byte as an executable file, so the gate runs
        // whatever the test put in `bootstrapper_`.
        return write_executable_file(
            file, {reinterpret_cast<const std::uint8_t*>(bootstrapper_.data()), bootstrapper_.size()});
    }
    Result<std::uint32_t> run_and_wait(const std::filesystem::path& program,
                                       std::span<const std::string> arguments) override {
        (void)FakeGateEnvironment::run_and_wait(program, arguments);
        // The real program runs to its exit, and its exit code becomes the gate's result.
        return run_program_to_exit(program, arguments);
    }
    void remove_folder(const std::filesystem::path& folder) override {
        FakeGateEnvironment::remove_folder(folder);
        // The real tree is removed after the base has recorded the call.
        remove_folder_tree(folder);
    }

private:
    // The folder under which each private temporary folder is created.
    std::filesystem::path temp_parent_;
    // The text written as the bootstrapper file. An empty string gives an empty executable.
    std::string bootstrapper_;
};

// The warning in two paragraphs separated by a blank line. The failing cases expect it to be
// followed by "\n\n" and the failure's own text.
const std::string kWarning =
    "WebView2 недоступний. Перевірте інтернет або встановіть WebView2 вручну, а потім знову відкрийте лаунчер. "
    "Відкрити сторінку Microsoft?\n"
    "\n"
    "WebView2 is unavailable. Check your connection or install WebView2 manually and reopen the launcher. "
    "Open the Microsoft download page?";

TEST(ScriptedBootstrapperTest, TheStandInRunsWithInstallAndTheRuntimeItLeavesStartsTheProgram) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "temp");
    const auto installed = scratch / "installed";
    // Records how it was called; its mark is the runtime that the probe then finds.
    ScriptedBootstrapperEnvironment environment(
        scratch / "temp", "#!/bin/sh\nprintf '%s\\n' \"${0##*/}\" \"$#\" \"$@\" > '" + installed.string() + "'\n");
    // The probe fails until the script has written its mark, so the runtime is found only after
    // the bootstrapper has run.
    environment.probe = [&installed]() -> Result<std::string> {
        if (std::filesystem::exists(installed)) return std::string("120.0.2210.91");
        return fail("runtime not found");
    };

    EXPECT_TRUE(ensure_webview2(environment));
    EXPECT_EQ(testing::read_file(installed), "MicrosoftEdgeWebview2Setup.exe\n1\n/install\n");
    // The program lived in a folder one level inside the temporary parent.
    EXPECT_EQ(environment.ran.parent_path().parent_path(), scratch / "temp");
    // The parent is empty afterwards, so the private folder is removed on success too.
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "temp")) << "the temporary folder stays";
    // A successful install shows no dialog.
    EXPECT_TRUE(environment.boxes.empty());
}

struct FailingStandInCase {
    const char* name;
    const char* script;
    const char* detail;  // the failure's text below the warning
};

// Makes gtest print a case as its name.
void PrintTo(const FailingStandInCase& test, std::ostream* out) { *out << test.name; }

class FailingStandInTest : public ::testing::TestWithParam<FailingStandInCase> {};

TEST_P(FailingStandInTest, EndsInTheWarningSayingWhyAndTheFolderGoes) {
    ScratchFolder scratch;
    // Here the scratch folder itself is the temporary parent, so emptiness afterwards proves that
    // the private folder was removed.
    ScriptedBootstrapperEnvironment environment(scratch.path(), GetParam().script);
    EXPECT_FALSE(ensure_webview2(environment));
    ASSERT_EQ(environment.boxes.size(), 1u);
    EXPECT_EQ(environment.boxes[0].text, kWarning + "\n\n" + GetParam().detail);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// An exit code of 1 is reported with the setup's label. An empty file has no interpreter line, so
// running it fails, and the run step's own error text becomes the detail.
INSTANTIATE_TEST_SUITE_P(StandIns, FailingStandInTest,
                         ::testing::Values(FailingStandInCase{"ExitsWithOne", "#!/bin/sh\nexit 1\n",
                                                              "Microsoft WebView2 Setup: exit code: 1"},
                                           // What a build without a stored bootstrapper writes.
                                           FailingStandInCase{"Empty", "", "Exec format error (os error 8)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ZELVORA_TEST_BOOTSTRAPPER_FILE comes from the build. When it is empty, the stored bootstrapper
// must be empty. Otherwise the stored bytes must equal that file's contents exactly.
TEST(StoredBootstrapperTest, TheProgramCarriesExactlyTheBytesTheBuildWasGiven) {
    const std::string given_file = ZELVORA_TEST_BOOTSTRAPPER_FILE;
    const std::string expected = given_file.empty() ? std::string() : testing::read_file(given_file);
    const auto stored = stored_bootstrapper();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data()), stored.size()), expected);
}

}  // namespace
}  // namespace zelvora
