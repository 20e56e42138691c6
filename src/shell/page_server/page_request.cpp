#include "shell/page_server/page_request.hpp"

#include "shell/page_server/byte_range.hpp"
#include "shell/page_server/request_head.hpp"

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

template <typename Text>
std::optional<std::string_view> text_view(const std::optional<Text>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

template <typename Text>
std::optional<std::string> owned_text(const std::optional<Text>& text) {
    if (!text) return std::nullopt;
    return std::string(*text);
}

}  // namespace

OwnedPageRequest OwnedPageRequest::copy_of(const PageRequest& request) {
    return OwnedPageRequest{std::string(request.method),   owned_text(request.host),
                            std::string(request.url_path), owned_text(request.range),
                            request.has_if_range,          owned_text(request.target_authority)};
}

PageRequest OwnedPageRequest::view() const {
    return PageRequest{method, text_view(host), url_path, text_view(range), has_if_range, text_view(target_authority)};
}

std::optional<HttpAnswer> refuse_page_request(const PageRequest& request, std::string_view own_host) {
    const bool head = request.method == "HEAD";
    if (!request.host || *request.host != own_host) return text_answer(403, "Forbidden\n", !head);
    // An absolute target names the site it asks for, and a server goes by it rather than by
    // Host: a proxy-style request for another site is refused the same way.
    if (request.target_authority && *request.target_authority != own_host) {
        return text_answer(403, "Forbidden\n", !head);
    }
    if (!is_page_method(request.method)) {
        HttpAnswer answer = text_answer(405, "Method Not Allowed\n", true);
        answer.headers.emplace_back("Allow", "GET, HEAD");
        return answer;
    }
    return std::nullopt;
}

HttpAnswer answer_page_request(const PageRequest& request, std::string_view own_host, PageFiles& files) {
    if (auto refused = refuse_page_request(request, own_host)) return std::move(*refused);
    return answer_with_file(request, files.open(request.url_path));
}

HttpAnswer answer_with_file(const PageRequest& request, std::optional<ServedFile> file) {
    const bool head = request.method == "HEAD";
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
    const auto range = head || request.has_if_range ? RangeRequest{} : parse_range_header(request.range, size);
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
            answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.range.first) + "-" +
                                                             std::to_string(last) + "/" + std::to_string(size));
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
