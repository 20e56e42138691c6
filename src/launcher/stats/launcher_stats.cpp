/*
 * Fetches the site's statistics with a new HTTP client, gathers the body up to kMaxStatsBodySize,
 * parses it as Stats and writes it back out as the page's JSON text. An HTTP status from 400 to
 * 599, an oversized body and a transport failure each return their own text; a body that does not
 * parse returns only kStatsDecodeText.
 */
#include "launcher/stats/launcher_stats.hpp"

#include "launcher/stats/stats.hpp"

namespace zelvora {

Result<std::string> launcher_stats(const LauncherSite& site) {
    auto client = http_client(site.http);
    if (!client) return fail(std::move(client).error());

    const std::string url = site.origin + std::string(STATS_PATH);
    std::string body;
    auto on_head = [&](const ResponseHead& head) -> Status<> {
        if (head.status >= 400 && head.status <= 599) return fail(http_status_error(head.status, url));
        return done;
    };
    auto on_chunk = [&](std::span<const char> piece) -> Status<> {
        // Comparing the piece with the space left, not body.size() + piece.size() with the limit,
        // cannot overflow; body never grows past the limit, so the subtraction never wraps.
        if (piece.size() > kMaxStatsBodySize - body.size()) return fail(std::string(kStatsSizeText));
        body.append(piece.data(), piece.size());
        return done;
    };
    if (auto got = (*client)->get(url, RequestOptions{}, on_head, on_chunk); !got) {
        return fail(std::move(got).error());
    }
    // The client is released once the body is complete, before parsing starts.
    client.value().reset();

    auto stats = parse_stats(body);
    // The reader's own message is not passed on: the page only needs to know the body was bad.
    if (!stats) return fail(std::string(kStatsDecodeText));
    return serialize_stats(*stats);
}

}  // namespace zelvora
