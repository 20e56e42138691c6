// The record that tells a page how a check or an update that an earlier page started ended.

#include "app/commands/operation_end_event.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

TEST(OperationEndRecord, IsTheAnswerOrThePhaseAndTextOfTheFailure) {
    const std::string ready = R"({"phase":"ready","version":"3"})";
    EXPECT_EQ(operation_end_record(CommandOutcome(ready)), ready);
    EXPECT_EQ(operation_end_record(CommandOutcome(std::string("null"))), "null");
    EXPECT_EQ(operation_end_record(command_error("ZELVORA_CANCELLED")), R"({"phase":"cancelled"})");
    EXPECT_EQ(operation_end_record(command_error("ZELVORA_CLOSE_GAME")),
              R"({"phase":"error","error":"ZELVORA_CLOSE_GAME"})");
    EXPECT_EQ(operation_end_record(command_error("Couldn't \"connect\"")),
              R"({"phase":"error","error":"Couldn't \"connect\""})");
    // A file name that is not UTF-8 in an OS error still makes a record the page can read.
    EXPECT_EQ(operation_end_record(command_error("bad \xff name")),
              "{\"phase\":\"error\",\"error\":\"bad \xef\xbf\xbd name\"}");
}

}  // namespace
}  // namespace zelvora
