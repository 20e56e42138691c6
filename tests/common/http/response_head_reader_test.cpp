/*
 * Tests ResponseHeadReader, which is fed one raw header line at a time and answers with an error,
 * with nothing yet, or with a completed head. read_lines drives one fresh reader over a list of
 * lines, stops at the first error, and records the head and the index of the line that completed
 * it. The table tests check which head counts as the final one, how Content-Length values are
 * parsed and combined, and which inputs are refused with which exact message.
 */
#include "common/http/response_head_reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvora {
namespace {

struct Outcome {
    std::optional<ResponseHead> head;  // the final head, when one completed
    // The message of the first failed feed; once it is set, no later line of the list was fed.
    std::optional<std::string> error;
    std::size_t completed_at = 0;  // index of the line that completed it
};

// feed returns a result holding an optional head: an error ends the run at once, and an empty
// optional means the head is not finished yet. Lines after a completed head are still fed, so
// trailer lines such as those in the "trailers ignored" case reach the reader too.
Outcome read_lines(const std::vector<std::string>& lines) {
    ResponseHeadReader reader;
    Outcome outcome;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto step = reader.feed(lines[i]);
        if (!step) {
            outcome.error = step.error();
            return outcome;
        }
        if (*step) {
            // Catches a reader that reports more than one completed head for a single list, for
            // example one that treats an interim 1xx head as final.
            EXPECT_FALSE(outcome.head) << "a second final head at line " << i;
            outcome.head = **step;
            outcome.completed_at = i;
        }
    }
    return outcome;
}

// In "interim heads skipped", the 100 and 103 heads end at indexes 1 and 5 without completing
// anything. Only the blank line at index 8 completes the 404 head, which carries its own length of
// 3 and not the 1 of the 103 head. Lines end with either CRLF or a bare LF.
TEST(ResponseHeadReader, ReportsTheFinalHeadAtItsBlankLine) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        long status;
        std::optional<std::uint64_t> length;
        std::size_t completed_at;
    };
    const Case cases[] = {
        {"plain", {"HTTP/1.1 200 OK\r\n", "Content-Length: 42\r\n", "\r\n"}, 200, 42, 2},
        {"no length", {"HTTP/1.1 200 OK\r\n", "Connection: close\r\n", "\r\n"}, 200, std::nullopt, 2},
        {"name in any case", {"HTTP/1.1 200 OK\r\n", "content-LENGTH:7\r\n", "\r\n"}, 200, 7, 2},
        {"space around value", {"HTTP/1.1 200 OK\r\n", "Content-Length: \t 7 \t\r\n", "\r\n"}, 200, 7, 2},
        {"equal list", {"HTTP/1.1 200 OK\r\n", "Content-Length: 7, 7\r\n", "\r\n"}, 200, 7, 2},
        {"equal repeated headers",
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 7\r\n", "Content-Length: 7\r\n", "\r\n"},
         200,
         7,
         3},
        {"largest 64-bit length",
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 18446744073709551615\r\n", "\r\n"},
         200,
         18446744073709551615ull,
         2},
        {"chunked overrides length",
         {"HTTP/1.1 200 OK\r\n", "Transfer-Encoding: chunked\r\n", "Content-Length: 9\r\n", "\r\n"},
         200,
         std::nullopt,
         3},
        {"interim heads skipped",
         {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 103 Early Hints\r\n", "Link: </a>\r\n",
          "Content-Length: 1\r\n", "\r\n", "HTTP/1.1 404 Not Found\r\n", "Content-Length: 3\r\n", "\r\n"},
         404,
         3,
         8},
        {"bare line feeds", {"HTTP/1.1 301 Moved Permanently\n", "Location: /x\n", "\n"}, 301, std::nullopt, 2},
        {"status without reason", {"HTTP/1.1 204\r\n", "\r\n"}, 204, std::nullopt, 1},
        {"trailers ignored",
         {"HTTP/1.1 200 OK\r\n", "Transfer-Encoding: chunked\r\n", "\r\n", "Content-Length: x\r\n", "\r\n"},
         200,
         std::nullopt,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = read_lines(c.lines);
        // The streamed text dereferences the error, but gtest only builds that message when the
        // assertion fails, and that happens only when an error is set.
        ASSERT_FALSE(outcome.error) << *outcome.error;
        ASSERT_TRUE(outcome.head);
        EXPECT_EQ(outcome.head->status, c.status);
        EXPECT_EQ(outcome.head->content_length, c.length);
        EXPECT_EQ(outcome.completed_at, c.completed_at);
    }
}

// Every length fault shares one message. The status line cases fail on their first line, so those
// lists need no blank line.
TEST(ResponseHeadReader, RefusesHeadsItCannotTrust) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* error;
    };
    const char* bad_length = "the server sent an invalid Content-Length";
    const Case cases[] = {
        {"negative", {"HTTP/1.1 200 OK\r\n", "Content-Length: -1\r\n", "\r\n"}, bad_length},
        {"signed", {"HTTP/1.1 200 OK\r\n", "Content-Length: +1\r\n", "\r\n"}, bad_length},
        {"not a number", {"HTTP/1.1 200 OK\r\n", "Content-Length: 12abc\r\n", "\r\n"}, bad_length},
        {"empty", {"HTTP/1.1 200 OK\r\n", "Content-Length: \r\n", "\r\n"}, bad_length},
        {"overflow", {"HTTP/1.1 200 OK\r\n", "Content-Length: 18446744073709551616\r\n", "\r\n"}, bad_length},
        {"differing list", {"HTTP/1.1 200 OK\r\n", "Content-Length: 7, 8\r\n", "\r\n"}, bad_length},
        {"differing headers",
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 7\r\n", "Content-Length: 8\r\n", "\r\n"},
         bad_length},
        {"bad status line", {"HTTP/1.1 2x0 OK\r\n"}, "the server sent a malformed status line"},
        {"not a status line", {"ICY 200 OK\r\n"}, "the server sent a malformed status line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = read_lines(c.lines);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(*outcome.error, c.error);
    }
}

// The 103 head carries a length of 5 and the final 200 head carries none, so a reported length of
// nullopt shows that the length is cleared between heads.
TEST(ResponseHeadReader, InterimHeadsDoNotLeakTheirLength) {
    auto outcome =
        read_lines({"HTTP/1.1 103 Early Hints\r\n", "Content-Length: 5\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "\r\n"});
    ASSERT_TRUE(outcome.head);
    EXPECT_EQ(outcome.head->status, 200);
    EXPECT_EQ(outcome.head->content_length, std::nullopt);
}

}  // namespace
}  // namespace zelvora
