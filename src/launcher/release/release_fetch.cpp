/*
 * Fetches the release description over HTTP with a size cap and decides whether it names a newer,
 * correctly signed launcher. fetch_release streams the body through a head callback and a chunk
 * callback, and turns a 404 into an empty answer rather than an error. The collected text then
 * goes to judge_release_description, which parses it, checks the fields, verifies the signature
 * and compares versions last.
 */
#include "launcher/release/release_fetch.hpp"

#include "config/app_config/semver.hpp"
#include "launcher/release/release_signature.hpp"

namespace zelvora {
namespace {

constexpr long kNotFound = 404;

bool is_error_status(long status) { return status >= 400 && status <= 599; }

}  // namespace

Result<std::optional<Release>> judge_release_description(std::string_view body, const ReleaseTrust& trust) {
    auto release = parse_release(body);
    if (!release) return fail(release.error().text());

    auto version = parse_semver(release->version);
    if (!version) return fail(std::move(version).error());
    if (auto checked = check_release_fields(*release, !version->pre_release.empty(), !version->build.empty());
        !checked) {
        return fail(std::move(checked).error());
    }

    // The signature is judged before the version, so an old description with a bad signature
    // is reported as such.
    if (auto signed_ok = verify_release_signature(*release, trust.signing_key, trust.signature_context); !signed_ok) {
        return fail(std::move(signed_ok).error());
    }

    auto own = parse_semver(trust.own_version);
    if (!own) return fail(std::move(own).error());
    // A result of zero or less means equal or older, so with an own version of 1.2.0 a release of
    // 1.2.0 is not offered.
    if (compare_precedence(*version, *own) <= 0) return std::optional<Release>();
    return std::optional<Release>(std::move(release).value());
}

Result<std::optional<Release>> fetch_release(const LauncherSite& site) {
    auto client = http_client(site.http);
    if (!client) return fail(std::move(client).error());

    const std::string url = site.origin + std::string(RELEASE_DESCRIPTION_PATH);
    bool not_found = false;
    std::string body;
    auto on_head = [&](const ResponseHead& head) -> Status<> {
        // A missing description is not an error: this flag lets fetch_release return an empty
        // optional even though the failed callback makes the request fail.
        if (head.status == kNotFound) {
            not_found = true;
            return fail("not found");  // ends the request: the body is not read
        }
        if (is_error_status(head.status)) return fail(http_status_error(head.status, url));
        return done;
    };
    // With the limit of 4096 and 4000 bytes already held, a 97-byte piece is refused (97 >= 4097 -
    // 4000) and a 96-byte piece is kept, ending at exactly 4096.
    auto on_chunk = [&](std::span<const char> piece) -> Status<> {
        // Tested before the piece is kept, so no more than the limit is ever held.
        if (piece.size() >= MAX_RELEASE_DESCRIPTION_SIZE + 1 - body.size()) {
            return fail(std::string(kReleaseSizeText));
        }
        body.append(piece.data(), piece.size());
        return done;
    };
    auto got = (*client)->get(url, RequestOptions{}, on_head, on_chunk);
    // This is tested before got, because the 404 path also makes get fail.
    if (not_found) return std::optional<Release>();
    if (!got) return fail(std::move(got).error());
    // The client is released before parsing and signature work begin.
    client.value().reset();

    return judge_release_description(body, site.trust);
}

}  // namespace zelvora
