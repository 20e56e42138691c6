#pragma once
// What the loopback page server answers, apart from the socket: the Host check, the methods,
// the file lookup, Range and the headers. The server glue only copies this onto the wire.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvora {

using FileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct ServedFile {
    FileBytes bytes;
    std::string media_type;
    std::optional<std::string> content_security_policy;  // HTML pages only
};

// Where the page's files come from. The server calls it on a thread of its own, one call at a
// time and never on the main thread, so a slow decode never holds up the window or the server.
class PageFiles {
public:
    virtual ~PageFiles() = default;
    // `url_path` is the request's path as sent (still percent-encoded, no query).
    virtual std::optional<ServedFile> open(std::string_view url_path) = 0;
    // Called once when the server goes, from the thread that drops it, while an open may be
    // under way: the server no longer serves, and waits for that open to return. An open that
    // can end early may; whatever it returns is dropped.
    virtual void stop_opening() {}
};

struct PageRequest {
    std::string_view method;
    std::optional<std::string_view> host;
    std::string_view url_path;
    std::optional<std::string_view> range;
    bool has_if_range = false;
    // "host:port" of the request target as the server read it: the Host header's for a path
    // alone, the target's own for an absolute URL (which then counts instead of Host). Absent
    // when the server does not say.
    std::optional<std::string_view> target_authority;
};

// The same request holding its own texts, for an answer that is finished later.
struct OwnedPageRequest {
    std::string method;
    std::optional<std::string> host;
    std::string url_path;
    std::optional<std::string> range;
    bool has_if_range = false;
    std::optional<std::string> target_authority;

    static OwnedPageRequest copy_of(const PageRequest& request);
    PageRequest view() const;
};

struct HttpAnswer {
    unsigned status = 500;
    // Every header of the answer, Content-Type included, but Content-Length.
    std::vector<std::pair<std::string, std::string>> headers;
    FileBytes body;  // the whole file, or a short text for an error; may be null
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // Content-Length; the bytes sent unless `send_body` is false
    bool send_body = true;
};

// `own_host` is the one Host value the server accepts, "127.0.0.1:PORT": any other name (a
// rebound DNS name, another port) is refused, so no other site can read the page through us.
// The same holds for the authority of an absolute request target.
HttpAnswer answer_page_request(const PageRequest& request, std::string_view own_host, PageFiles& files);

// The two halves of answer_page_request, for a server that opens files elsewhere: the refusal
// of a request that may not read any file (another host, another method), or nothing; then the
// answer with the file that the request names (absent: not found).
std::optional<HttpAnswer> refuse_page_request(const PageRequest& request, std::string_view own_host);
HttpAnswer answer_with_file(const PageRequest& request, std::optional<ServedFile> file);

}  // namespace zelvora
