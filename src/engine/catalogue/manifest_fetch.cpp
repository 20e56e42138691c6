/*
 * Fetches "manifest.json" from the updater folder and streams the body into one string under the
 * JSON size cap. It then parses the body with limits that keep only what validation needs, and
 * validates the result. The same stop token reaches the request, the parser and the validator.
 */
#include "engine/catalogue/manifest_fetch.hpp"

#include "common/result/sentinels.hpp"
#include "engine/catalogue/manifest_validation.hpp"
#include "engine/records/records.hpp"

namespace zelvora {
namespace {

constexpr long kNotFound = 404;

bool is_error_status(long status) { return status >= 400 && status <= 599; }

}  // namespace

Result<Manifest> fetch_manifest(bool latest, const SiteSettings& site, std::stop_token stop) {
    auto client = http_client(site.http);
    if (!client) return fail(std::move(client).error());

    const std::string base_url = site.updater_base_url();
    const std::string url = base_url + "manifest.json";
    RequestOptions options;
    options.stop = std::move(stop);
    if (latest) options.whole_limit = site.quick_catalogue_timeout;

    std::string body;
    auto on_head = [&](const ResponseHead& head) -> Status<> {
        if (head.status == kNotFound) return fail(std::string(catalogue_message::kNotPublished));
        if (is_error_status(head.status)) return fail(http_status_error(head.status, url));
        // A declared length above the cap reserves nothing, and the chunks are then refused as
        // they arrive.
        if (head.content_length && *head.content_length <= MAX_JSON_BYTES) {
            body.reserve(static_cast<std::size_t>(*head.content_length));
        }
        return done;
    };
    auto on_chunk = [&](std::span<const char> piece) -> Status<> {
        // Written as a subtraction because body.size() never exceeds the cap, so nothing wraps. A
        // piece that would pass the cap fails the whole fetch.
        if (piece.size() > MAX_JSON_BYTES - body.size()) {
            return fail(std::string(catalogue_message::kTooLarge));
        }
        body.append(piece.data(), piece.size());
        return done;
    };
    if (auto got = (*client)->get(url, options, on_head, on_chunk); !got) {
        return fail(std::move(got).error());
    }
    client.value().reset();  // the connection is not needed while the catalogue is judged

    auto manifest = parse_manifest(body, catalogue_read_limits(base_url, options.stop));
    std::string().swap(body);  // the records hold what is needed; free the body before judging them
    if (!manifest) return fail(std::move(manifest).error());
    // A stop during parsing ends here, before validation starts.
    if (options.stop.stop_requested()) return fail(cancelled_error());
    return validate_manifest(std::move(manifest).value(), base_url, options.stop);
}

}  // namespace zelvora
