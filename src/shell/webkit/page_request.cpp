#include "shell/webkit/page_request.hpp"

#include "shell/webkit/byte_range.hpp"

namespace zelvora {
namespace {

HttpAnswer text_answer(unsigned status, std::string_view text, bool send_body) {
    HttpAnswer answer;
    answer.status = status;
    answer.headers = {{"Content-Type", "text/plain; charset=utf-8"},
                      {"Cache-Control", "no-store"},
                      {"X-Content-Type-Options", "nosniff"}};
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(text.begin(), text.end());
    answer.length = bytes->size();
    answer.body = std::move(bytes);
    answer.send_body = send_body;
    return answer;
}

}  // namespace

HttpAnswer answer_page_request(const PageRequest& request, std::string_view own_host,
                               PageFiles& files) {
    const bool head = request.method == "HEAD";
    if (!request.host || *request.host != own_host) return text_answer(403, "Forbidden\n", !head);
    if (request.method != "GET" && !head) {
        HttpAnswer answer = text_answer(405, "Method Not Allowed\n", true);
        answer.headers.emplace_back("Allow", "GET, HEAD");
        return answer;
    }

    auto file = files.open(request.url_path);
    if (!file || !file->bytes) return text_answer(404, "Not Found\n", !head);

    HttpAnswer answer;
    answer.headers.emplace_back("Content-Type", file->media_type);
    answer.headers.emplace_back("Accept-Ranges", "bytes");
    // Every answer is read afresh: after a self-update the same origin serves a new page whose
    // policy names the digest of the new script, which a cached old script would not match.
    answer.headers.emplace_back("Cache-Control", "no-store");
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (file->content_security_policy) {
        answer.headers.emplace_back("Content-Security-Policy", *file->content_security_policy);
    }
    answer.send_body = !head;

    const std::uint64_t size = file->bytes->size();
    // Ranges apply to GET only; an If-Range validator is never matched since no validator is
    // ever sent, so such a request gets the whole file.
    const auto range = head || request.has_if_range
                           ? RangeRequest{}
                           : parse_range_header(request.range, size);
    switch (range.kind) {
        case RangeRequest::Kind::Whole:
            answer.status = 200;
            answer.offset = 0;
            answer.length = size;
            break;
        case RangeRequest::Kind::Part: {
            answer.status = 206;
            answer.offset = range.range.first;
            answer.length = range.range.length;
            const std::uint64_t last = range.range.first + range.range.length - 1;
            answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.range.first) +
                                                             "-" + std::to_string(last) + "/" +
                                                             std::to_string(size));
            break;
        }
        case RangeRequest::Kind::Unsatisfiable: {
            HttpAnswer refused = text_answer(416, "", true);
            refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            return refused;
        }
    }
    answer.body = std::move(file->bytes);
    return answer;
}

}  // namespace zelvora
