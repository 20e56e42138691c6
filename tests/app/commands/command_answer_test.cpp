// A command's optional text as the JSON value of its answer.

#include "app/commands/command_answer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelvora {
namespace {

TEST(CommandAnswerTest, OptionToJson) {
    EXPECT_EQ(option_to_json(std::nullopt), "null");
    EXPECT_EQ(option_to_json(std::string()), "\"\"");
    EXPECT_EQ(option_to_json(std::string("/ігри/\"l2\"\\x\n")), R"("/ігри/\"l2\"\\x\n")");
    EXPECT_EQ(option_to_json(std::string("0.2.11")), "\"0.2.11\"");
}

}  // namespace
}  // namespace zelvora
