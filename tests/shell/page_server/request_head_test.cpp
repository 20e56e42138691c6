/*
 * Checks the page server's first look at a request head: judge_request_head sorts a method, an
 * optional Content-Length and whether Transfer-Encoding is present into Accepted, BodyNotAccepted
 * or MethodNotAllowed. head_refusal and head_refusal_status then turn a refusal into the raw
 * HTTP/1.1 response and its status code. A table of rows drives the first test, and the second
 * test checks the refusal texts.
 */
#include "shell/page_server/request_head.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {
namespace {

TEST(RequestHead, AcceptsGetAndHeadWithoutABodyOnly) {
    struct Case {
        std::string_view method;
        // std::nullopt stands for a head with no Content-Length at all; a string is the header's
        // raw value, unparsed.
        std::optional<std::string_view> content_length;
        bool transfer_encoding;
        HeadVerdict verdict;
    };
    // Only exact, case-sensitive "GET" and "HEAD" pass, so "get" is refused. A length passes only
    // as one run of digits worth zero, so "000" passes while "", "-0" and lists such as "0, 0" are
    // refused. Any Transfer-Encoding refuses even with a zero length. The method is judged first,
    // so POST with a huge length is MethodNotAllowed rather than BodyNotAccepted.
    const Case cases[] = {
        {"GET", std::nullopt, false, HeadVerdict::Accepted},
        {"HEAD", std::nullopt, false, HeadVerdict::Accepted},
        {"GET", "0", false, HeadVerdict::Accepted},
        {"GET", "000", false, HeadVerdict::Accepted},
        {"GET", "1", false, HeadVerdict::BodyNotAccepted},
        {"GET", "100000000000", false, HeadVerdict::BodyNotAccepted},
        {"HEAD", "0, 7", false, HeadVerdict::BodyNotAccepted},
        {"GET", "0, 0", false, HeadVerdict::BodyNotAccepted},
        {"GET", "", false, HeadVerdict::BodyNotAccepted},
        {"GET", "-0", false, HeadVerdict::BodyNotAccepted},
        {"GET", std::nullopt, true, HeadVerdict::BodyNotAccepted},
        {"GET", "0", true, HeadVerdict::BodyNotAccepted},
        {"POST", std::nullopt, false, HeadVerdict::MethodNotAllowed},
        {"POST", "100000000000", false, HeadVerdict::MethodNotAllowed},
        {"get", std::nullopt, false, HeadVerdict::MethodNotAllowed},
        {"OPTIONS", std::nullopt, false, HeadVerdict::MethodNotAllowed},
        {"", std::nullopt, false, HeadVerdict::MethodNotAllowed},
    };
    for (const Case& c : cases) {
        // The trace names the row's method, its length or "(none)" and any Transfer-Encoding, so a
        // failing row can be told apart.
        SCOPED_TRACE(std::string(c.method) + " " + std::string(c.content_length.value_or("(none)")) +
                     (c.transfer_encoding ? " with Transfer-Encoding" : ""));
        EXPECT_EQ(judge_request_head({c.method, c.content_length, c.transfer_encoding}), c.verdict);
    }
}

TEST(RequestHead, RefusalsCloseTheConnectionAndNameTheirStatus) {
    const std::string method = head_refusal(HeadVerdict::MethodNotAllowed, "POST");
    EXPECT_TRUE(method.starts_with("HTTP/1.1 405 Method Not Allowed\r\n")) << method;
    EXPECT_NE(method.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos);
    EXPECT_NE(method.find("\r\nConnection: close\r\n"), std::string::npos);
    // 19 is the byte length of "Method Not Allowed\n": 18 characters and the newline.
    EXPECT_TRUE(method.ends_with("\r\nContent-Length: 19\r\n\r\nMethod Not Allowed\n")) << method;
    EXPECT_EQ(head_refusal_status(HeadVerdict::MethodNotAllowed), 405u);

    const std::string body = head_refusal(HeadVerdict::BodyNotAccepted, "GET");
    EXPECT_TRUE(body.starts_with("HTTP/1.1 413 Content Too Large\r\n")) << body;
    // Likewise 18 is "Content Too Large" (17 characters) and its newline.
    EXPECT_TRUE(body.ends_with("\r\nContent-Length: 18\r\n\r\nContent Too Large\n")) << body;
    EXPECT_EQ(head_refusal_status(HeadVerdict::BodyNotAccepted), 413u);

    // HEAD: the same head, no body.
    const std::string head = head_refusal(HeadVerdict::BodyNotAccepted, "HEAD");
    // A refusal to HEAD still announces the 18-byte body a GET would get, but the text ends right
    // after the blank line.
    EXPECT_TRUE(head.ends_with("\r\nContent-Length: 18\r\n\r\n")) << head;

    // An accepted head has no refusal: empty text and status 0.
    EXPECT_EQ(head_refusal(HeadVerdict::Accepted, "GET"), "");
    EXPECT_EQ(head_refusal_status(HeadVerdict::Accepted), 0u);
}

}  // namespace
}  // namespace zelvora
