// The statistics record: its five keys in order, and the reader's messages.

#include "launcher/stats/stats.hpp"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// A default record prints both optional counts as null and the other three as zero or false, in
// this fixed key order.
TEST(StatsRecord, SerializesFiveKeysInOrder) {
    EXPECT_EQ(serialize_stats(Stats{}), R"({"players":null,"accounts":0,"characters":null,"week":0,"unknown":false})");
    Stats stats;
    stats.players = 0;
    // The largest 64-bit unsigned value must come out as its exact decimal digits.
    stats.characters = 18446744073709551615ull;
    stats.unknown = true;
    EXPECT_EQ(serialize_stats(stats),
              R"({"players":0,"accounts":0,"characters":18446744073709551615,"week":0,"unknown":true})");
}

TEST(StatsRecord, ReaderMessages) {
    auto four = parse_stats("[1,2,null,4]");
    ASSERT_FALSE(four);
    // The input is 12 characters long, so column 12 is its closing bracket; text() adds that
    // position, while message (below) has none.
    EXPECT_EQ(four.error().text(), "invalid length 4, expected struct Stats with 5 elements at line 1 column 12");
    auto missing = parse_stats(R"({"unknown":true})");
    ASSERT_FALSE(missing);
    // Only "accounts" and "week" are required: with both missing, the first in key order is
    // reported, and players and characters may be left out.
    EXPECT_EQ(missing.error().message, "missing field `accounts`");
    auto missing_week = parse_stats(R"({"accounts":1})");
    ASSERT_FALSE(missing_week);
    EXPECT_EQ(missing_week.error().message, "missing field `week`");
    // A space and a tab before null are accepted, and an absent "characters" field is not an
    // error.
    auto spaced_null = parse_stats(R"({"players": 	null,"accounts":1,"week":2,"unknown":false})");
    EXPECT_TRUE(spaced_null);
}

}  // namespace
}  // namespace zelvora
