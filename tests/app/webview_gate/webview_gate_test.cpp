// The web-view runtime gate over a scripted environment: when it asks, what it shows, what it
// runs and how long it waits.

#include "app/webview_gate/webview_gate.hpp"

#include "app/webview_gate/fake_gate_environment.hpp"
#include "app/webview_gate/gate_constants.hpp"
#include "app/webview_gate/gate_texts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FakeGateEnvironment;

// The warning box's text when no failure detail is kept: the Ukrainian sentence, a blank line,
// then the English one. Failed installs expect this text plus a blank line and the detail, and a
// runtime that comes too late expects it alone.
const std::string kWarningNoDetail =
    "WebView2 недоступний. Перевірте інтернет або встановіть WebView2 вручну, а потім знову відкрийте лаунчер. "
    "Відкрити сторінку Microsoft?\n"
    "\n"
    "WebView2 is unavailable. Check your connection or install WebView2 manually and reopen the launcher. "
    "Open the Microsoft download page?";

// A user who asks for the installation.
FakeGateEnvironment installing_user() {
    // The fake's default dialog answer is 102, the id of the second, come-back-later link, so
    // tests that reach the installation must answer with the install button's id instead.
    FakeGateEnvironment environment;
    environment.dialog_answer = kInstallButton;
    return environment;
}

// With the runtime already there, the only step is the first probe: no dialog, no temporary folder
// and no waiting.
TEST(WebViewGateTest, APresentRuntimeLetsStartUpGoOnWithoutAnyDialog) {
    FakeGateEnvironment environment;
    environment.runtime_present();
    EXPECT_TRUE(ensure_webview2(environment));
    EXPECT_THAT(environment.steps, ElementsAre("probe"));
}

// One answer of the version query and whether it must count as an installed runtime.
struct VersionCase {
    const char* name;
    std::optional<std::string> version;  // none: the query fails
    bool available;
};

// Cases print by name, so ctest's list shows no raw bytes.
void PrintTo(const VersionCase& test, std::ostream* out) { *out << test.name; }

class RuntimeVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(RuntimeVersionTest, OnlyAVersionTextThatIsNotBlankCounts) {
    FakeGateEnvironment environment;
    // Without a version the fake keeps its default probe, which fails with a not-found error.
    if (GetParam().version) {
        environment.runtime_present(*GetParam().version);
    }
    EXPECT_EQ(webview2_available(environment), GetParam().available);
}

// Text made only of whitespace, whether ASCII or the three non-ASCII Unicode spaces here, counts
// as missing, while whitespace around a real version is tolerated.
INSTANTIATE_TEST_SUITE_P(Versions, RuntimeVersionTest,
                         ::testing::Values(VersionCase{"QueryFails", std::nullopt, false},
                                           VersionCase{"Empty", "", false}, VersionCase{"Spaces", "    ", false},
                                           VersionCase{"TabsAndLineBreaks", "\t\r\n ", false},
                                           VersionCase{"UnicodeSpaces", "\u00a0\u2003\u3000", false},
                                           VersionCase{"Version", "120.0.2210.91", true},
                                           VersionCase{"VersionInSpaces", "  120.0.2210.91\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Blankness matters to ensure_webview2 too, not only to webview2_available. The dialog appears
// once, and since the fake's default answer is the later link, the result is false.
TEST(WebViewGateTest, ABlankVersionShowsTheDialog) {
    FakeGateEnvironment environment;
    environment.runtime_present("   ");
    EXPECT_FALSE(ensure_webview2(environment));
    EXPECT_EQ(environment.count("dialog"), 1u);
}

// The texts the task dialog must carry for one user language id; each link text is a heading, a
// line break and a note beneath it.
struct LanguageCase {
    const char* name;
    std::uint16_t language_id;
    const char* title;
    const char* instruction;
    const char* content;
    const char* install_link;
    const char* later_link;
    const char* footer;
};

const LanguageCase kUkrainian{"Ukrainian",
                              0x0422,
                              "ZELVORA \u00b7 Corvel x1 \u2014 Перший запуск",
                              "Брама до Адену ще зачинена",
                              "Вартовий шукає ключ під назвою WebView2. Це компонент Microsoft, який відкриває вікно "
                              "лаунчера.",
                              "Встановити WebView2\nПісля встановлення лаунчер відкриється автоматично.",
                              "Зайти пізніше\nЗараз лаунчер закриється.",
                              "WebView2 встановлюється один раз. Потрібен інтернет."};
const LanguageCase kRussian{"Russian",
                            0x0419,
                            "ZELVORA \u00b7 Corvel x1 \u2014 Первый запуск",
                            "Ворота Адена пока закрыты",
                            "Страж ищет ключ под названием WebView2. Этот компонент Microsoft открывает окно лаунчера.",
                            "Установить WebView2\nПосле установки лаунчер откроется автоматически.",
                            "Зайти позже\nСейчас лаунчер закроется.",
                            "WebView2 устанавливается один раз. Нужен интернет."};
// German, 0x0407, is not one of the gate's languages, so it stands for every language that falls
// back to English.
const LanguageCase kEnglish{"German",
                            0x0407,
                            "ZELVORA \u00b7 Corvel x1 \u2014 First launch",
                            "Aden\u2019s gate is still locked",
                            "The gatekeeper is looking for a key called WebView2. It\u2019s the Microsoft component "
                            "that opens the launcher window.",
                            "Install WebView2\nThe launcher will open after installation.",
                            "Come back later\nClose the launcher for now.",
                            "WebView2 is a one-time installation and needs an internet connection."};

void PrintTo(const LanguageCase& test, std::ostream* out) { *out << test.name; }

class DialogLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

// The fake answers with its default 102, so the gate stops after the dialog and returns false;
// only the captured request is checked.
TEST_P(DialogLanguageTest, TheDialogSpeaksTheUsersLanguage) {
    const LanguageCase& expected = GetParam();
    FakeGateEnvironment environment;
    environment.language = expected.language_id;
    EXPECT_FALSE(ensure_webview2(environment));

    ASSERT_TRUE(environment.dialog.has_value());
    const TaskDialogRequest& dialog = *environment.dialog;
    EXPECT_EQ(dialog.title, expected.title);
    EXPECT_EQ(dialog.main_instruction, expected.instruction);
    EXPECT_EQ(dialog.content, expected.content);
    // Link order matters: install comes first with id 101 and come-back-later second with id 102.
    // Id 102 is also the default, so the default choice does not install.
    ASSERT_EQ(dialog.links.size(), 2u);
    EXPECT_EQ(dialog.links[0].id, 101);
    EXPECT_EQ(dialog.links[0].text, expected.install_link);
    EXPECT_EQ(dialog.links[1].id, 102);
    EXPECT_EQ(dialog.links[1].text, expected.later_link);
    EXPECT_EQ(dialog.default_link, 102);
    EXPECT_EQ(dialog.footer, expected.footer);
    EXPECT_EQ(dialog.width, 280);
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogLanguageTest, ::testing::Values(kUkrainian, kRussian, kEnglish),
                         [](const auto& info) { return std::string(info.param.name); });

struct DeclineCase {
    const char* name;
    int answer;
};

void PrintTo(const DeclineCase& test, std::ostream* out) { *out << test.name; }

class DeclineTest : public ::testing::TestWithParam<DeclineCase> {};

// Id 2 is the answer for Escape or the close box, and 0 stands for any other answer. None of them
// is the install button, so the gate stops right after the dialog and shows no warning box.
TEST_P(DeclineTest, AnythingButInstallEndsAtOnceWithoutAnotherBox) {
    FakeGateEnvironment environment;
    environment.dialog_answer = GetParam().answer;
    EXPECT_FALSE(ensure_webview2(environment));
    EXPECT_THAT(environment.steps, ElementsAre("probe", "dialog"));
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclineTest,
                         ::testing::Values(DeclineCase{"ComeBackLater", 102}, DeclineCase{"EscapeOrCloseBox", 2},
                                           DeclineCase{"AnyOtherAnswer", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Making the runtime appear during the run lets the first probe after the bootstrapper succeed, so
// no sleep is recorded. The expected order shows that the folder is removed before that probe.
TEST(WebViewGateTest, InstallWritesTheBootstrapperRunsItAndRemovesTheFolderBeforeWaiting) {
    FakeGateEnvironment environment = installing_user();
    environment.while_running = [&environment] { environment.runtime_appears_after(0ms); };
    EXPECT_TRUE(ensure_webview2(environment));

    EXPECT_THAT(environment.steps, ElementsAre("probe", "dialog", "temp", "write", "run", "remove", "probe"));
    // The bootstrapper goes into the folder the environment made, under a fixed file name, and
    // that same path is what runs.
    EXPECT_EQ(environment.written, std::filesystem::path("/tmp/.tmpAbC123/MicrosoftEdgeWebview2Setup.exe"));
    EXPECT_EQ(environment.ran, environment.written);
    EXPECT_THAT(environment.arguments, ElementsAre("/install"));
    EXPECT_EQ(environment.removed, std::filesystem::path("/tmp/.tmpAbC123"));
    EXPECT_TRUE(environment.boxes.empty());
}

// One installation step made to fail, the steps the gate must then take, and the detail line the
// warning must end with.
struct FailedInstallCase {
    const char* name;
    void (*arrange)(FakeGateEnvironment&);  // makes one step of the installation fail
    std::vector<std::string> steps;
    const char* detail;  // the failure's text below the warning
};

void PrintTo(const FailedInstallCase& test, std::ostream* out) { *out << test.name; }

class FailedInstallTest : public ::testing::TestWithParam<FailedInstallCase> {};

TEST_P(FailedInstallTest, EndsInTheWarningWithTheFailuresTextAtOnce) {
    const FailedInstallCase& test = GetParam();
    FakeGateEnvironment environment = installing_user();
    test.arrange(environment);
    // The runtime never appears here, so the only way out is the warning. Its detail is the
    // failure's own text, joined to the warning by a blank line.
    EXPECT_FALSE(ensure_webview2(environment));

    EXPECT_EQ(environment.steps, test.steps);
    ASSERT_EQ(environment.boxes.size(), 1u);
    EXPECT_EQ(environment.boxes[0].text, kWarningNoDetail + "\n\n" + test.detail);
    EXPECT_EQ(environment.boxes[0].style, 0x34u);
    // A kept error stops the wait after one look for the runtime.
    EXPECT_TRUE(environment.sleeps.empty());
    // Two probes: the one before the dialog and a single one after the failure. A kept error thus
    // still gets one chance to find a runtime.
    EXPECT_EQ(environment.count("probe"), 2u);
    EXPECT_TRUE(environment.opened.empty());
}

// The full run of steps once the bootstrapper was reached: folder made, file written, program run,
// folder removed, one probe, then the warning.
const std::vector<std::string> kRunThrough = {"probe", "dialog", "temp", "write", "run", "remove", "probe", "box"};

INSTANTIATE_TEST_SUITE_P(
    FailingSteps, FailedInstallTest,
    ::testing::Values(
        FailedInstallCase{"FolderCannotBeMade",
                          [](FakeGateEnvironment& environment) {
                              // Without a folder, nothing is written, run or removed.
                              environment.temp_folder = fail("No space left on device (os error 28)");
                          },
                          {"probe", "dialog", "temp", "probe", "box"},
                          "No space left on device (os error 28)"},
        // Not run, and its folder goes.
        FailedInstallCase{"BootstrapperCannotBeWritten",
                          [](FakeGateEnvironment& environment) {
                              // The folder exists but holds nothing runnable, so it is removed
                              // without a run.
                              environment.write_result = fail("Permission denied (os error 13)");
                          },
                          {"probe", "dialog", "temp", "write", "remove", "probe", "box"},
                          "Permission denied (os error 13)"},
        FailedInstallCase{
            "BootstrapperCannotStart",
            [](FakeGateEnvironment& environment) { environment.exit_code = fail("Exec format error (os error 8)"); },
            kRunThrough, "Exec format error (os error 8)"},
        FailedInstallCase{"ExitCodeOne", [](FakeGateEnvironment& environment) { environment.exit_code = 1u; },
                          kRunThrough, "Microsoft WebView2 Setup: exit code: 1"},
        // A crash code is written in hexadecimal.
        FailedInstallCase{"CrashCode", [](FakeGateEnvironment& environment) { environment.exit_code = 0xC000'0005u; },
                          kRunThrough, "Microsoft WebView2 Setup: exit code: 0xc0000005"}),
    [](const auto& info) { return std::string(info.param.name); });

// Trace: the probe right after the run is at 0 s, then one follows each 250 ms sleep. At 5 s the
// probe after the twentieth sleep fails and the wait ends, a second before the runtime would
// appear.
TEST(WebViewGateTest, ARuntimeThatAppearsAfterSixSecondsIsTooLate) {
    FakeGateEnvironment environment = installing_user();
    environment.runtime_appears_after(6s);
    EXPECT_FALSE(ensure_webview2(environment));

    ASSERT_EQ(environment.boxes.size(), 1u);
    EXPECT_EQ(environment.boxes[0].text, kWarningNoDetail);
    EXPECT_EQ(environment.boxes[0].style, 0x34u);
    // Looked for at once and then every 250 ms until 5 s have passed.
    EXPECT_EQ(environment.sleeps.size(), 20u);
    for (const auto slept : environment.sleeps) EXPECT_EQ(slept, 250ms);
    EXPECT_EQ(environment.elapsed(), 5s);
    // One probe before the dialog plus 21 after the run: one at 0 ms and one after each of the 20
    // sleeps.
    EXPECT_EQ(environment.count("probe"), 1u + 21u);
}

TEST(WebViewGateTest, ARuntimeThatAppearsWithinFiveSecondsStartsTheProgram) {
    // The deadline is inclusive: a runtime appearing at exactly 5000 ms is found by the probe
    // after the twentieth sleep. A runtime at 4800 ms is also found at 5000 ms, the next 250 ms
    // step.
    for (const auto delay : {0ms, 250ms, 4800ms, 5000ms}) {
        SCOPED_TRACE(delay.count());
        FakeGateEnvironment environment = installing_user();
        environment.runtime_appears_after(delay);
        EXPECT_TRUE(ensure_webview2(environment));
        EXPECT_TRUE(environment.boxes.empty());
        EXPECT_LE(environment.elapsed(), 5s);
    }
}

TEST(WebViewGateTest, TheDeadlineCountsFromTheBootstrappersEnd) {
    FakeGateEnvironment environment = installing_user();
    // The installer itself takes a minute; the five seconds start after it.
    environment.while_running = [&environment] { environment.advance(60s); };
    // The fake measures the delay from its own start, so appearing at 64 s means 4 s after the 60
    // s run, inside the deadline at 65 s.
    environment.runtime_appears_after(64s);
    EXPECT_TRUE(ensure_webview2(environment));
}

TEST(WebViewGateTest, ARuntimePresentAfterAFailedInstallationStillStartsTheProgram) {
    FakeGateEnvironment environment = installing_user();
    // A failed exit code is not reported at once: the probe after the run comes first, and a
    // runtime found there wins over the error.
    environment.exit_code = 0x8000'0005u;
    environment.while_running = [&environment] { environment.runtime_appears_after(0ms); };
    EXPECT_TRUE(ensure_webview2(environment));
    EXPECT_TRUE(environment.boxes.empty());
}

TEST(WebViewGateTest, YesToTheWarningOpensMicrosoftsDownloadPage) {
    FakeGateEnvironment environment = installing_user();
    environment.exit_code = 1u;
    // The one queued Yes answers the warning box, because the task dialog itself succeeded and no
    // fallback question was asked.
    environment.box_answers = {true};
    EXPECT_FALSE(ensure_webview2(environment));
    EXPECT_THAT(environment.opened, ElementsAre(std::string(kWebView2DownloadPage)));
    EXPECT_TRUE(std::string_view(kWebView2DownloadPage).starts_with("https://developer.microsoft.com/"));
}

// When the task dialog cannot be shown, the same content is asked as a question in a message box.
// It gets a bilingual question appended and a style that differs from the warning's.
TEST(WebViewGateTest, ATaskDialogThatFailsFallsBackToTheQuestion) {
    struct Case {
        std::uint16_t language;
        const char* content;
    };
    for (const Case& test :
         {Case{0x0422, kUkrainian.content}, Case{0x0419, kRussian.content}, Case{0x0409, kEnglish.content}}) {
        FakeGateEnvironment environment;
        environment.language = test.language;
        environment.dialog_answer = fail("no display");
        EXPECT_FALSE(ensure_webview2(environment));

        ASSERT_EQ(environment.boxes.size(), 1u);
        EXPECT_EQ(environment.boxes[0].text,
                  std::string(test.content) + "\n\nВстановити WebView2? / Install WebView2?");
        EXPECT_EQ(environment.boxes[0].style, 0x44u);
        // No: nothing is installed and no warning follows.
        EXPECT_EQ(environment.count("temp"), 0u);
    }
}

TEST(WebViewGateTest, YesToTheFallbackQuestionInstalls) {
    FakeGateEnvironment environment;
    environment.dialog_answer = fail("no display");
    // The single Yes is used up by the fallback question. The runtime appearing during the run
    // keeps any warning box from being shown.
    environment.box_answers = {true};
    environment.while_running = [&environment] { environment.runtime_appears_after(0ms); };
    EXPECT_TRUE(ensure_webview2(environment));
    EXPECT_THAT(environment.arguments, ElementsAre("/install"));
}

}  // namespace
}  // namespace zelvora
