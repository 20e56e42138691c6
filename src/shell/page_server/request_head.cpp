/*
 * Decides from a request head alone whether the page server reads on, and spells out the refusal
 * that goes out otherwise. judge_request_head checks the method before any body announcement.
 * head_refusal_status and head_refusal then turn its verdict into the status code and into the
 * complete raw answer, head and body, that is written before the connection closes.
 */
#include "shell/page_server/request_head.hpp"

#include <algorithm>

namespace zelvora {
namespace {

// "0", "00" and the like: a field made of zeros alone announces no body. Anything else, a list
// of lengths included, counts as a body.
bool announces_no_body(std::string_view content_length) {
    // "0" and "000" announce no body. An empty field announces one, and so does "0, 0", since the
    // comma and the space are not zeros.
    return !content_length.empty() &&
           std::all_of(content_length.begin(), content_length.end(), [](char c) { return c == '0'; });
}

}  // namespace

bool is_page_method(std::string_view method) { return method == "GET" || method == "HEAD"; }

HeadVerdict judge_request_head(const RequestHead& head) {
    // The method comes first, so a POST that carries a body gets 405, not 413.
    if (!is_page_method(head.method)) return HeadVerdict::MethodNotAllowed;
    // Any Transfer-Encoding counts as a body, whatever its value.
    if (head.has_transfer_encoding) return HeadVerdict::BodyNotAccepted;
    if (head.content_length && !announces_no_body(*head.content_length)) return HeadVerdict::BodyNotAccepted;
    return HeadVerdict::Accepted;
}

unsigned head_refusal_status(HeadVerdict verdict) {
    switch (verdict) {
        case HeadVerdict::Accepted: return 0;
        case HeadVerdict::MethodNotAllowed: return 405;
        case HeadVerdict::BodyNotAccepted: return 413;
    }
    // Reached only by a value outside the enum's three.
    return 0;
}

std::string head_refusal(HeadVerdict verdict, std::string_view method) {
    std::string_view status_line;
    std::string_view text;
    std::string_view extra;
    switch (verdict) {
        case HeadVerdict::Accepted: return {};
        case HeadVerdict::MethodNotAllowed:
            status_line = "HTTP/1.1 405 Method Not Allowed\r\n";
            text = "Method Not Allowed\n";
            extra = "Allow: GET, HEAD\r\n";
            break;
        case HeadVerdict::BodyNotAccepted:
            status_line = "HTTP/1.1 413 Content Too Large\r\n";
            text = "Content Too Large\n";
            break;
    }
    std::string answer(status_line);
    answer += extra;
    answer +=
        "Connection: close\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "Cache-Control: no-store\r\n"
        "X-Content-Type-Options: nosniff\r\n"
        "Content-Length: " +
        std::to_string(text.size()) + "\r\n\r\n";
    // Content-Length always gives the text's size, 19 for the 405, even for HEAD, where the text
    // itself is left off.
    if (method != "HEAD") answer += text;
    return answer;
}

}  // namespace zelvora
