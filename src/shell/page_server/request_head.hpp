#pragma once
// What the page server lets a request announce in its head. The page is read with GET and HEAD
// alone and no request of ours carries a body, so a head that announces one, or names another
// method, is refused as soon as it is in: the HTTP library would otherwise read the whole body
// into memory, as fast as the sender can write it, before any handler sees the request.

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

enum class HeadVerdict {
    Accepted,
    MethodNotAllowed,  // not GET or HEAD
    BodyNotAccepted,   // GET or HEAD that announces a body
};

struct RequestHead {
    std::string_view method;
    // The Content-Length field as received (several joined by commas), absent without one.
    std::optional<std::string_view> content_length;
    bool has_transfer_encoding = false;
};

// The methods that read the page: GET and HEAD, in capitals.
bool is_page_method(std::string_view method);

HeadVerdict judge_request_head(const RequestHead& head);

// The whole answer, head and body, that goes out before the connection closes: 405 (with Allow)
// or 413. Empty for an accepted head. A HEAD request gets the head alone.
std::string head_refusal(HeadVerdict verdict, std::string_view method);

// The status code of that answer; 0 for an accepted head.
unsigned head_refusal_status(HeadVerdict verdict);

}  // namespace zelvora
