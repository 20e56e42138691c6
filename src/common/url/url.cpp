/*
 * Parses URL text with a byte-at-a-time state machine. clean_input trims the text and strips tabs
 * and newlines; then Parser::run feeds each byte, and after the last one kEof, to step, which
 * dispatches on state_ to the step_ helpers. The parser works on a UrlRecord whose path is a
 * segment list: record_from turns a base Url into that form, and url_from turns the result back
 * into a Url with a serialized path. States often move pointer_ back by one so that the next state
 * sees the same byte again, or forward to skip bytes. buffer_ collects the scheme, userinfo, host,
 * port or a path segment and is cleared at each hand-off.
 */
#include "common/url/url.hpp"

#include "common/text/text_case.hpp"
#include "common/url/url_host.hpp"
#include "common/url/url_idna.hpp"
#include "common/url/url_percent.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zelvora {
namespace {

using url_detail::append_percent_encoded;
using url_detail::EncodeSet;
using url_detail::parse_host;

// Bytes are passed as 0 to 255, so this end marker cannot clash with any byte.
constexpr int kEof = -1;

// The parser's working form: the path as a list of segments, or an opaque path for
// non-special URLs such as "mailto:x".
struct UrlRecord {
    std::string scheme;
    std::string username, password;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::vector<std::string> path;
    std::optional<std::string> opaque_path;
    std::optional<std::string> query, fragment;
};

enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
    return scheme == "https" || scheme == "http" || scheme == "wss" || scheme == "ws" || scheme == "ftp" ||
           scheme == "file";
}

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
    return is_windows_drive_letter(text) && text[1] == ':';
}

// A drive letter starts the text only when it is the whole text or is followed by "/", "\", "?" or
// "#"; "C:x" does not qualify.
bool starts_with_windows_drive_letter(std::string_view text) {
    if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
    if (text.size() == 2) return true;
    const char third = text[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool is_single_dot_segment(std::string_view segment) { return segment == "." || ascii_iequals(segment, "%2e"); }

bool is_double_dot_segment(std::string_view segment) {
    return segment == ".." || ascii_iequals(segment, ".%2e") || ascii_iequals(segment, "%2e.") ||
           ascii_iequals(segment, "%2e%2e");
}

// A lone normalized drive letter such as "C:" in a file URL is kept, so ".." cannot climb above
// the drive. An empty path stays empty.
void shorten_path(UrlRecord& url) {
    if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
    if (!url.path.empty()) url.path.pop_back();
}

// Leading and trailing C0 controls and spaces go, and so does every tab, LF and CR.
std::string clean_input(std::string_view input) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
    std::string out;
    out.reserve(input.size());
    // Tab, LF and CR are removed anywhere, not only at the ends, so "ht\ntp:" reads as "http:".
    for (char c : input)
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

// A Url keeps its path serialized. With no host, a path that does not start with "/" is
// opaque (the list-path forms always start with "/"); otherwise the segments follow each "/".
UrlRecord record_from(const Url& url) {
    UrlRecord record{url.scheme, url.username, url.password, url.host,    url.port,
                     {},         std::nullopt, url.query,    url.fragment};
    if (!url.host && (url.path.empty() || url.path.front() != '/')) {
        record.opaque_path = url.path;
        return record;
    }
    // Each segment runs from just after a "/" to just before the next one. "/a//b" gives "a", "",
    // "b", and "/a/" gives "a" and "", so a trailing slash survives as an empty segment.
    for (std::size_t at = 0; at < url.path.size();) {
        const std::size_t next = url.path.find('/', at + 1);
        record.path.emplace_back(
            url.path.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next == std::string::npos ? url.path.size() : next;
    }
    return record;
}

// The inverse of record_from: each segment is written behind a "/", so segments "a" and "" give
// "/a/", and an empty list gives an empty path.
Url url_from(UrlRecord&& record) {
    Url url{std::move(record.scheme),
            std::move(record.username),
            std::move(record.password),
            std::move(record.host),
            record.port,
            {},
            std::move(record.query),
            std::move(record.fragment)};
    if (record.opaque_path) {
        url.path = std::move(*record.opaque_path);
    } else {
        for (const auto& segment : record.path) {
            url.path += '/';
            url.path += segment;
        }
    }
    return url;
}

class Parser {
public:
    Parser(std::string input, const Url* base) : input_(std::move(input)) {
        if (base != nullptr) base_ = record_from(*base);
    }

    // pointer_ is the loop index itself, because states move it. A state that rewinds at the end
    // sets it to end - 1, and the increment then feeds kEof again.
    Result<Url> run() {
        const auto end = static_cast<std::ptrdiff_t>(input_.size());
        for (pointer_ = 0;; ++pointer_) {
            const int c =
                pointer_ < end ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]) : kEof;
            if (auto status = step(c); !status) return fail(std::move(status).error());
            if (pointer_ >= end) break;
        }
        return url_from(std::move(url_));
    }

private:
    bool special() const { return is_special_scheme(url_.scheme); }
    bool remaining_starts_with(char c) const {
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() && input_[next] == c;
    }
    // Clamped so that at kEof the view is empty.
    std::string_view rest_from_pointer() const {
        return std::string_view(input_).substr(std::min(static_cast<std::size_t>(pointer_), input_.size()));
    }
    // The end of an authority or host: EOF, "/", "?", "#", or "\" in a special URL.
    bool ends_authority(int c) const {
        return c == kEof || c == '/' || c == '?' || c == '#' || (c == '\\' && special());
    }
    void begin_query() {
        url_.query.emplace();
        state_ = State::query;
    }
    void begin_fragment() {
        url_.fragment.emplace();
        state_ = State::fragment;
    }
    // Copies only the authority; each caller decides whether the path and query come from the base
    // too.
    void copy_authority_from_base() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
    }

    // Runs the state machine on one input byte (or kEof).
    Status<> step(int c);
    Status<> step_scheme(int c);
    Status<> step_authority(int c);
    Status<> step_host(int c);
    Status<> step_port(int c);
    Status<> step_file_host(int c);
    void step_path(int c);

    std::string input_;
    std::optional<UrlRecord> base_;
    UrlRecord url_;
    State state_ = State::scheme_start;
    // Holds the scheme, the authority text, the host, the port digits, a file host, the current
    // path segment (already percent-encoded) or the raw query until it is flushed.
    std::string buffer_;
    std::ptrdiff_t pointer_ = 0;
    // Set by the first "@". A later "@" puts "%40" in front of the buffer so that the earlier text
    // stays in the user information.
    bool at_sign_seen_ = false;
    // Tracks "[" and "]" so that a ":" inside an IPv6 literal is not taken as the port separator.
    bool inside_brackets_ = false;
    // Set at the first ":" of the user information. Every later byte, later colons included, goes
    // to the password.
    bool password_token_seen_ = false;
};

Status<> Parser::step(int c) {
    switch (state_) {
        case State::scheme_start:
            if (is_ascii_alpha(c)) {
                buffer_ += ascii_lower(static_cast<char>(c));
                state_ = State::scheme;
            } else {
                state_ = State::no_scheme;
                --pointer_;
            }
            return done;

        case State::scheme: return step_scheme(c);

        // A relative reference against an opaque-path base can only be a fragment. "#x" against
        // "mailto:a" keeps the scheme, path and query and sets a new fragment.
        case State::no_scheme:
            if (!base_) return fail("relative URL without a base");
            if (base_->opaque_path) {
                if (c != '#') return fail("relative URL against a base without a hierarchy");
                url_.scheme = base_->scheme;
                url_.opaque_path = base_->opaque_path;
                url_.query = base_->query;
                begin_fragment();
            } else {
                state_ = base_->scheme == "file" ? State::file : State::relative;
                --pointer_;
            }
            return done;

        case State::special_relative_or_authority:
            if (c == '/' && remaining_starts_with('/')) {
                state_ = State::special_authority_ignore_slashes;
                ++pointer_;
            } else {
                state_ = State::relative;
                --pointer_;
            }
            return done;

        case State::path_or_authority:
            if (c == '/') {
                state_ = State::authority;
            } else {
                state_ = State::path;
                --pointer_;
            }
            return done;

        case State::relative:
            url_.scheme = base_->scheme;
            if (c == '/' || (c == '\\' && special())) {
                state_ = State::relative_slash;
            } else {
                copy_authority_from_base();
                url_.path = base_->path;
                url_.query = base_->query;
                if (c == '?') {
                    begin_query();
                } else if (c == '#') {
                    begin_fragment();
                } else if (c != kEof) {
                    url_.query.reset();
                    shorten_path(url_);
                    state_ = State::path;
                    --pointer_;
                }
            }
            return done;

        // In a special URL a second slash or backslash means a new authority. A single "/" before
        // a path keeps the base's authority but replaces the whole path, because url_.path is
        // still empty here.
        case State::relative_slash:
            if (special() && (c == '/' || c == '\\')) {
                state_ = State::special_authority_ignore_slashes;
            } else if (c == '/') {
                state_ = State::authority;
            } else {
                copy_authority_from_base();
                state_ = State::path;
                --pointer_;
            }
            return done;

        // Expects the "//" after a special scheme's colon. When it is missing, the byte is read
        // again, so absent slashes are tolerated.
        case State::special_authority_slashes:
            state_ = State::special_authority_ignore_slashes;
            if (c == '/' && remaining_starts_with('/'))
                ++pointer_;
            else
                --pointer_;
            return done;

        case State::special_authority_ignore_slashes:
            if (c != '/' && c != '\\') {
                state_ = State::authority;
                --pointer_;
            }
            return done;

        case State::authority: return step_authority(c);

        case State::host: return step_host(c);

        case State::port: return step_port(c);

        // The host starts empty. Against a file base, a relative reference copies the base's host,
        // path and query. A reference that starts with a drive letter replaces the base path
        // instead of shortening it.
        case State::file:
            url_.scheme = "file";
            url_.host = "";
            if (c == '/' || c == '\\') {
                state_ = State::file_slash;
            } else if (base_ && base_->scheme == "file") {
                url_.host = base_->host;
                url_.path = base_->path;
                url_.query = base_->query;
                if (c == '?') {
                    begin_query();
                } else if (c == '#') {
                    begin_fragment();
                } else if (c != kEof) {
                    url_.query.reset();
                    if (!starts_with_windows_drive_letter(rest_from_pointer()))
                        shorten_path(url_);
                    else
                        url_.path.clear();
                    state_ = State::path;
                    --pointer_;
                }
            } else {
                state_ = State::path;
                --pointer_;
            }
            return done;

        case State::file_slash:
            if (c == '/' || c == '\\') {
                state_ = State::file_host;
            } else {
                if (base_ && base_->scheme == "file") {
                    url_.host = base_->host;
                    if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_->path.empty() &&
                        is_normalized_windows_drive_letter(base_->path[0]))
                        url_.path.push_back(base_->path[0]);
                }
                state_ = State::path;
                --pointer_;
            }
            return done;

        case State::file_host: return step_file_host(c);

        // A special URL always enters the path state, consuming a leading "/" or "\". At EOF the
        // path state then adds one empty segment, which gives "/". A non-special URL keeps an
        // empty path when "?", "#" or EOF follows at once.
        case State::path_start:
            if (special()) {
                state_ = State::path;
                if (c != '/' && c != '\\') --pointer_;
            } else if (c == '?') {
                begin_query();
            } else if (c == '#') {
                begin_fragment();
            } else if (c != kEof) {
                state_ = State::path;
                if (c != '/') --pointer_;
            }
            return done;

        case State::path: step_path(c); return done;

        case State::opaque_path:
            if (c == '?') {
                begin_query();
            } else if (c == '#') {
                begin_fragment();
            } else if (c == ' ' && (remaining_starts_with('?') || remaining_starts_with('#'))) {
                // Encoded so that the path never ends in a space once the query or fragment
                // is left out (the parser would trim it and the URL would not round-trip).
                *url_.opaque_path += "%20";
            } else if (c != kEof) {
                const char byte = static_cast<char>(c);
                append_percent_encoded(*url_.opaque_path, std::string_view(&byte, 1), EncodeSet::c0_control);
            }
            return done;

        // The query is gathered raw and encoded once at its end, with the special-query set for
        // special schemes.
        case State::query:
            if (c == kEof || c == '#') {
                append_percent_encoded(*url_.query, buffer_, special() ? EncodeSet::special_query : EncodeSet::query);
                buffer_.clear();
                if (c == '#') begin_fragment();
            } else {
                buffer_ += static_cast<char>(c);
            }
            return done;

        case State::fragment:
            if (c != kEof) {
                const char byte = static_cast<char>(c);
                append_percent_encoded(*url_.fragment, std::string_view(&byte, 1), EncodeSet::fragment);
            }
            return done;
    }
    return done;
}

Status<> Parser::step_scheme(int c) {
    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_ += ascii_lower(static_cast<char>(c));
        return done;
    }
    if (c != ':') {
        // Not a scheme after all: read the whole input again as a relative reference.
        buffer_.clear();
        state_ = State::no_scheme;
        // Set to -1 so that run's increment restarts at byte 0.
        pointer_ = -1;
        return done;
    }
    url_.scheme = std::move(buffer_);
    buffer_.clear();
    // Only a special scheme that matches the base may turn out relative. A non-special scheme is
    // hierarchical only when "/" follows; otherwise its path is opaque, as in "mailto:x".
    if (url_.scheme == "file") {
        state_ = State::file;
    } else if (special() && base_ && base_->scheme == url_.scheme) {
        state_ = State::special_relative_or_authority;
    } else if (special()) {
        state_ = State::special_authority_slashes;
    } else if (remaining_starts_with('/')) {
        state_ = State::path_or_authority;
        // Consumes the first "/" so that path_or_authority sees the second.
        ++pointer_;
    } else {
        url_.opaque_path.emplace();
        state_ = State::opaque_path;
    }
    return done;
}

Status<> Parser::step_authority(int c) {
    if (c == '@') {
        // Only the last "@" ends the user information; earlier ones belong to it.
        if (at_sign_seen_) buffer_.insert(0, "%40");
        at_sign_seen_ = true;
        // Splits the buffer at its first ":" into username and password, each byte encoded with
        // the userinfo set. In "a:b@c@h" the first "@" stores "a" and "b"; the second passes
        // "%40c" to the password, because the colon has already been seen.
        for (char byte : buffer_) {
            if (byte == ':' && !password_token_seen_) {
                password_token_seen_ = true;
                continue;
            }
            append_percent_encoded(password_token_seen_ ? url_.password : url_.username, std::string_view(&byte, 1),
                                   EncodeSet::userinfo);
        }
        buffer_.clear();
    } else if (ends_authority(c)) {
        if (at_sign_seen_ && buffer_.empty()) return fail(std::string(url_detail::kEmptyHostText));
        // Rewinds by the buffer plus the current byte, so that the increment lands on the first
        // host byte and the host state re-reads it. With no "@", the whole authority text becomes
        // the host.
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::host;
    } else {
        buffer_ += static_cast<char>(c);
    }
    return done;
}

Status<> Parser::step_host(int c) {
    const bool port_follows = c == ':' && !inside_brackets_;
    if (!port_follows && !ends_authority(c)) {
        if (c == '[') inside_brackets_ = true;
        if (c == ']') inside_brackets_ = false;
        buffer_ += static_cast<char>(c);
        return done;
    }
    // A port separator with nothing before it always fails. At the end of the authority, only
    // special URLs require a non-empty host.
    if (port_follows ? buffer_.empty() : special() && buffer_.empty())
        return fail(std::string(url_detail::kEmptyHostText));
    auto host = parse_host(buffer_, !special());
    if (!host) return fail(std::move(host).error());
    url_.host = std::move(*host);
    buffer_.clear();
    if (port_follows) {
        state_ = State::port;
    } else {
        state_ = State::path_start;
        // The terminating byte is read again by path_start.
        --pointer_;
    }
    return done;
}

Status<> Parser::step_port(int c) {
    if (is_ascii_digit(c)) {
        buffer_ += static_cast<char>(c);
        return done;
    }
    // Anything other than digits before the end of the authority fails, as in "h:8x".
    if (!ends_authority(c)) return fail("invalid port number");
    if (!buffer_.empty()) {
        std::uint32_t value = 0;
        for (char digit : buffer_) {  // leading zeros are allowed; stop before overflowing
            value = value * 10 + static_cast<std::uint32_t>(digit - '0');
            // Checked after each digit, so a long digit run cannot overflow the 32-bit value.
            if (value > 65535) return fail("invalid port number");
        }
        const auto port = static_cast<std::uint16_t>(value);
        if (default_port(url_.scheme) == port)
            url_.port.reset();
        else
            url_.port = port;
        buffer_.clear();
    }
    state_ = State::path_start;
    --pointer_;
    return done;
}

Status<> Parser::step_file_host(int c) {
    // Only "/", "\", "?", "#" and EOF end a file host; a ":" stays part of it.
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
        buffer_ += static_cast<char>(c);
        return done;
    }
    // Every outcome below re-reads the terminating byte.
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
        // "file://C:/x" names a drive, not a host: the path state takes the buffer over.
        state_ = State::path;
        return done;
    }
    if (buffer_.empty()) {
        url_.host = "";
    } else {
        auto host = parse_host(buffer_, false);
        if (!host) return fail(std::move(host).error());
        // "localhost" is stored as the empty host.
        url_.host = *host == "localhost" ? std::string() : std::move(*host);
        buffer_.clear();
    }
    state_ = State::path_start;
    return done;
}

void Parser::step_path(int c) {
    // In special URLs "\" separates segments as "/" does. Every other byte is percent-encoded into
    // the current segment as it arrives.
    const bool slash = c == '/' || (c == '\\' && special());
    if (!slash && c != kEof && c != '?' && c != '#') {
        const char byte = static_cast<char>(c);
        append_percent_encoded(buffer_, std::string_view(&byte, 1), EncodeSet::path);
        return;
    }
    // At the end of the path, where no slash follows, an empty segment is added, so "/a/b/.."
    // gives "/a/" rather than "/a".
    if (is_double_dot_segment(buffer_)) {
        shorten_path(url_);
        if (!slash) url_.path.emplace_back();
    } else if (is_single_dot_segment(buffer_)) {
        if (!slash) url_.path.emplace_back();
    } else {
        // A leading drive letter in a file path is normalized: "C|" becomes "C:".
        if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
        url_.path.push_back(std::move(buffer_));
    }
    buffer_.clear();
    if (c == '?') begin_query();
    if (c == '#') begin_fragment();
}

}  // namespace

// "//" and the authority are written only when a host exists. User information appears only when a
// username or password is set, and ":port" only when a port is kept.
std::string Url::href() const {
    std::string out = scheme + ':';
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ':' + password;
            out += '@';
        }
        out += *host;
        if (port) out += ':' + std::to_string(*port);
    } else if (path.size() > 1 && path[0] == '/' && path[1] == '/') {
        // Without a host, a path starting with an empty segment would read as an authority.
        out += "/.";
    }
    out += path;
    if (query) out += '?' + *query;
    if (fragment) out += '#' + *fragment;
    return out;
}

Result<Url> parse_url(std::string_view input) { return Parser(clean_input(input), nullptr).run(); }

// Both overloads clean the input first; this one resolves relative references against base.
Result<Url> parse_url(std::string_view input, const Url& base) { return Parser(clean_input(input), &base).run(); }

}  // namespace zelvora
