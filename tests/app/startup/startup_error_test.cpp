// The message shown when the launcher cannot start.

#include "app/startup/startup_error.hpp"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

TEST(StartupErrorText, IsBilingualWithTheShellErrorAfterAnEmptyLine) {
    EXPECT_EQ(startup_error_text("cannot open the display"),
              "Не вдалося відкрити лаунчер ZELVORA.\nCould not open the ZELVORA launcher.\n\n"
              "cannot open the display");
}

}  // namespace
}  // namespace zelvora
