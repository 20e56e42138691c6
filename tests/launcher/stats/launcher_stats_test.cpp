/*
 * Tests launcher_stats, which fetches the site's statistics at kPath over HTTPS and gives them
 * back as JSON text rewritten into one fixed shape. Each check routes a scripted reply on the
 * fixture's test server and then calls launcher_stats with a site aimed at that server. The table
 * cases show the rule: an object or a five-element array is accepted and comes back with the keys
 * players, accounts, characters, week and unknown in that order, with absent players or characters
 * as null and extra keys dropped; every refused body gives the same decoding error. The other
 * tests cover HTTP statuses and the body size bound.
 */
#include "launcher/stats/launcher_stats.hpp"

#include "support/https_test_server.hpp"
#include "support/test_server_http.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

using test_support::HttpsTestServer;
using test_support::ScriptedReply;

constexpr const char* kPath = "/api/corvel/launcher-stats";

class LauncherStats : public ::testing::Test {
protected:
    // Builds the site from the running server, so each call reaches its origin and trusts its
    // certificate through test_server_http.
    LauncherSite site() const {
        LauncherSite s;
        s.origin = server.origin();
        s.http = test_support::test_server_http(server);
        return s;
    }
    // Routes kPath to the reply first, so launcher_stats reads exactly the reply set for this
    // call.
    Result<std::string> fetch(ScriptedReply reply) {
        server.route(kPath, std::move(reply));
        return launcher_stats(site());
    }
    Result<std::string> fetch(std::string body) { return fetch(ScriptedReply::text(200, std::move(body))); }

    HttpsTestServer server;
};

struct StatsCase {
    const char* name;
    std::string body;
    std::string answer;  // empty: "error decoding response body"
    friend void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.name; }
};

class LauncherStatsBodies : public LauncherStats, public ::testing::WithParamInterface<StatsCase> {};

TEST_P(LauncherStatsBodies, AnswersOrRefuses) {
    const StatsCase& c = GetParam();
    auto got = fetch(c.body);
    if (c.answer.empty()) {
        ASSERT_FALSE(got) << *got;
        EXPECT_EQ(got.error(), "error decoding response body");
    } else {
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(*got, c.answer);
    }
}

// Each case's name becomes its test name through the last argument, so the names must be distinct
// and valid identifiers. Example from only_required: {"accounts":1,"week":2,"unknown":true}
// becomes players null, accounts 1, characters null, week 2, unknown true. Accounts, week and
// unknown are required, since missing_week and accounts_null are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, LauncherStatsBodies,
    testing::Values(
        StatsCase{"all_five", R"({"players":12,"accounts":3400,"characters":5100,"week":77,"unknown":false})",
                  R"({"players":12,"accounts":3400,"characters":5100,"week":77,"unknown":false})"},
        StatsCase{"only_required", R"({"accounts":1,"week":2,"unknown":true})",
                  R"({"players":null,"accounts":1,"characters":null,"week":2,"unknown":true})"},
        StatsCase{"nulls", R"({"players":null,"accounts":1,"characters":null,"week":2,"unknown":false})",
                  R"({"players":null,"accounts":1,"characters":null,"week":2,"unknown":false})"},
        StatsCase{"keys_in_any_order_extra_dropped",
                  R"({"unknown":false,"online_record":{"a":[1,2]},"week":5,"accounts":18446744073709551615})",
                  R"({"players":null,"accounts":18446744073709551615,"characters":null,"week":5,"unknown":false})"},
        StatsCase{"array_of_five", R"([1,2,null,4,true])",
                  R"({"players":1,"accounts":2,"characters":null,"week":4,"unknown":true})"},
        StatsCase{"followed_by_line_feed", "{\"accounts\":1,\"week\":2,\"unknown\":false}\n",
                  R"({"players":null,"accounts":1,"characters":null,"week":2,"unknown":false})"},
        StatsCase{"array_of_four", R"([1,2,null,4])", ""}, StatsCase{"array_of_six", R"([1,2,null,4,true,6])", ""},
        StatsCase{"accounts_null", R"({"accounts":null,"week":2,"unknown":false})", ""},
        StatsCase{"negative_count", R"({"accounts":-1,"week":2,"unknown":false})", ""},
        StatsCase{"fraction", R"({"accounts":1.5,"week":2,"unknown":false})", ""},
        StatsCase{"players_as_text", R"({"players":"12","accounts":1,"week":2,"unknown":false})", ""},
        StatsCase{"unknown_as_zero", R"({"accounts":1,"week":2,"unknown":0})", ""},
        StatsCase{"missing_week", R"({"accounts":1,"unknown":false})", ""},
        StatsCase{"repeated_key", R"({"accounts":1,"accounts":1,"week":2,"unknown":false})", ""},
        StatsCase{"second_object", R"({"accounts":1,"week":2,"unknown":false}{})", ""}, StatsCase{"empty", "", ""}),
    [](const testing::TestParamInfo<StatsCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherStats, ErrorStatusesIncluding404) {
    for (int status : {404, 500, 403}) {
        auto got = fetch(ScriptedReply::text(status, R"({"accounts":1,"week":2,"unknown":false})"));
        ASSERT_FALSE(got);
        // The expected message is built from the status and the full URL, so it matches only if
        // launcher_stats reports the URL it actually requested.
        EXPECT_EQ(got.error(), http_status_error(status, server.url(kPath)));
    }
    // Any other status is read.
    auto moved = fetch(ScriptedReply::text(301, R"({"accounts":1,"week":2,"unknown":false})"));
    EXPECT_TRUE(moved) << moved.error();
}

TEST_F(LauncherStats, TheBodyIsBoundedAt64KiB) {
    const std::string object = R"({"accounts":1,"week":2,"unknown":false})";
    // The padded body is exactly kMaxStatsBodySize bytes, and its trailing spaces are still
    // accepted as JSON whitespace; one more byte crosses the bound.
    const std::string exact = object + std::string(kMaxStatsBodySize - object.size(), ' ');
    EXPECT_TRUE(fetch(exact));

    auto over = fetch(exact + " ");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "Невірний розмір статистики сервера.");

    // Endless padding in many pieces stops at the bound.
    ScriptedReply endless = ScriptedReply::pattern(4 * kMaxStatsBodySize, 4096);
    // The reply is four times the bound, sent in 4096-byte pieces, and it must fail with the size
    // error rather than a decoding error.
    auto flooded = fetch(endless);
    ASSERT_FALSE(flooded);
    EXPECT_EQ(flooded.error(), "Невірний розмір статистики сервера.");
}

}  // namespace
}  // namespace zelvora
