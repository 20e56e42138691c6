// The gate's language from the user's language id, and the texts of the installer's exit codes.

#include "app/webview_gate/gate_texts.hpp"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

TEST(GateLanguageTest, OnlyThePrimaryLanguageCounts) {
    EXPECT_EQ(gate_language(0x0422), GateLanguage::Ukrainian);
    EXPECT_EQ(gate_language(0x0022), GateLanguage::Ukrainian);
    EXPECT_EQ(gate_language(0x0419), GateLanguage::Russian);
    EXPECT_EQ(gate_language(0x0819), GateLanguage::Russian);  // Russian (Moldova)
    EXPECT_EQ(gate_language(0x0409), GateLanguage::English);
    EXPECT_EQ(gate_language(0x0407), GateLanguage::English);
    EXPECT_EQ(gate_language(0x0000), GateLanguage::English);
    // The primary language has ten bits, not eight.
    EXPECT_EQ(gate_language(0x0122), GateLanguage::English);
    EXPECT_EQ(gate_language(0x0119), GateLanguage::English);
}

TEST(GateTextsTest, ExitCodesAreDecimalUnlessTheTopBitIsSet) {
    EXPECT_EQ(exit_code_text(0), "exit code: 0");
    EXPECT_EQ(exit_code_text(1), "exit code: 1");
    EXPECT_EQ(exit_code_text(1602), "exit code: 1602");
    EXPECT_EQ(exit_code_text(0x7FFF'FFFF), "exit code: 2147483647");
    EXPECT_EQ(exit_code_text(0x8000'0000), "exit code: 0x80000000");
    EXPECT_EQ(exit_code_text(0xC000'0005), "exit code: 0xc0000005");
    EXPECT_EQ(exit_code_text(0xFFFF'FFFF), "exit code: 0xffffffff");
    EXPECT_EQ(bootstrapper_exit_error(0x8007'0643), "Microsoft WebView2 Setup: exit code: 0x80070643");
}

}  // namespace
}  // namespace zelvora
