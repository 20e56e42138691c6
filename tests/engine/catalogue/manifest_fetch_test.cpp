/*
 * Drives fetch_manifest against a local HTTPS test server whose replies are scripted per path. The
 * fixture's site() points the site settings at that server. Each test routes the catalogue path
 * before fetching, and the next fetch gets the most recent route. The tests cover validation and
 * source order, status and redirect handling, the exact body limit, errors that pass through
 * unchanged, time-outs, refusal of plain HTTP and cancellation. The last test bypasses the server:
 * it puts a fake client into the HTTP settings to see which URL and whole-request limit each fetch
 * uses.
 */
#include "engine/catalogue/manifest_fetch.hpp"

#include "engine/catalogue/manifest_validation.hpp"
#include "support/https_test_server.hpp"
#include "support/test_server_site.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using test_support::Framing;
using test_support::HttpsTestServer;
using test_support::ScriptedReply;

// The path the fetch asks for under the site origin; its folder, origin + "/updater/", is what the
// built-in source points at.
constexpr const char* kCataloguePath = "/updater/manifest.json";

// Two files, one written as an object and one as an array, with sizes 3 and 1. The fetch is
// expected to keep only the first and drop the account file.
const std::string kCatalogue = R"({
  "schema": 1,
  "version": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
  "launch": "system/l2.exe",
  "files": [
    {"path": "system/l2.exe", "size": 3, "sha256": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    ["system/L2Accounts.ini", 1, "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb"]
  ],
  "sources": [{"name": "Mirror", "url": "https://mirror.example/client/"}]
})";

class ManifestFetch : public ::testing::Test {
protected:
    SiteSettings site() const { return test_support::test_server_site(server); }

    // latest = true selects the quick check, which has the site's whole-request limit; false is
    // the full check, bound only by the read time-out.
    Result<Manifest> fetch(bool latest = false) { return fetch_manifest(latest, site()); }

    HttpsTestServer server;
};

TEST_F(ManifestFetch, ReadsValidatesAndPutsTheBuiltInSourceFirst) {
    server.route(kCataloguePath, ScriptedReply::text(200, kCatalogue));
    auto manifest = fetch();
    ASSERT_TRUE(manifest) << manifest.error();
    // The second catalogue entry is removed during validation, leaving one file.
    ASSERT_EQ(manifest->files.size(), 1u);  // the protected account file is dropped
    EXPECT_EQ(manifest->files[0].path, "system/l2.exe");
    ASSERT_EQ(manifest->sources.size(), 2u);
    // The built-in source, named ZELVORA and set to the origin's /updater/ folder, is put ahead of
    // the catalogue's own sources.
    EXPECT_EQ(manifest->sources[0], (Source{"ZELVORA", server.origin() + "/updater/"}));
    EXPECT_EQ(manifest->sources[1].name, "Mirror");
    ASSERT_EQ(server.request_count(), 1u);
    // Exactly one request was made, with a fixed User-Agent.
    EXPECT_EQ(server.requests()[0].user_agent, "ZELVORA-Updater/0.2.10");
}

TEST_F(ManifestFetch, StatusAnswers) {
    // A 404 maps to the not-published message, even though the body is a valid catalogue.
    server.route(kCataloguePath, ScriptedReply::text(404, kCatalogue));
    auto missing = fetch();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), catalogue_message::kNotPublished);

    for (long status : {403L, 500L}) {
        server.route(kCataloguePath, ScriptedReply::text(static_cast<int>(status), kCatalogue));
        auto refused = fetch();
        ASSERT_FALSE(refused);
        // Other failing statuses produce the generic status error, which names the status and the
        // full URL.
        EXPECT_EQ(refused.error(), http_status_error(status, server.url(kCataloguePath)));
    }

    // A redirect is not followed: its own body is read as the catalogue.
    ScriptedReply moved = ScriptedReply::text(301, "<html>moved</html>");
    moved.headers.push_back({"Location", "/elsewhere/manifest.json"});
    server.route(kCataloguePath, moved);
    server.route("/elsewhere/manifest.json", ScriptedReply::text(200, kCatalogue));
    auto redirected = fetch();
    ASSERT_FALSE(redirected);
    // The 301 body "<html>moved</html>" is handed to the JSON reader, whose error comes back
    // verbatim.
    EXPECT_EQ(redirected.error(), "expected value at line 1 column 1");
    // The server never saw a request for the Location target.
    for (const auto& request : server.requests()) EXPECT_NE(request.path, "/elsewhere/manifest.json");
}

TEST_F(ManifestFetch, BodyLimitIsExactly64MiB) {
    std::string body = kCatalogue;
    // Padding with spaces keeps the JSON valid, so only the size is being tested: exactly
    // MAX_JSON_BYTES.
    body.resize(MAX_JSON_BYTES, ' ');
    ScriptedReply exact;
    // Sent in 1 MiB pieces; at the 64 MiB the test name states, that is 64 chunks.
    for (std::size_t at = 0; at < body.size(); at += 1 << 20) exact.chunks.push_back(body.substr(at, 1 << 20));
    exact.framing = Framing::Chunked;  // no length announced: the limit holds while reading
    server.route(kCataloguePath, std::move(exact));
    auto accepted = fetch();
    EXPECT_TRUE(accepted) << accepted.error();

    // One byte more than the limit.
    body += ' ';
    // This reply is framed differently from the chunked one above; both must be judged against the
    // same limit.
    server.route(kCataloguePath, ScriptedReply::text(200, std::move(body)));
    auto refused = fetch();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), catalogue_message::kTooLarge);
}

TEST_F(ManifestFetch, ReaderAndValidationErrorsPassThrough) {
    server.route(kCataloguePath, ScriptedReply::text(200, "{\n  \"schema\": 1\n}"));
    auto unreadable = fetch();
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), "missing field `version` at line 3 column 1");

    std::string wrong_schema = kCatalogue;
    // The text "\"schema\": 1" is 11 characters long, so exactly that text is replaced, and the
    // catalogue stays otherwise valid.
    wrong_schema.replace(wrong_schema.find("\"schema\": 1"), 11, "\"schema\": 2");
    server.route(kCataloguePath, ScriptedReply::text(200, wrong_schema));
    auto unknown = fetch();
    ASSERT_FALSE(unknown);
    // A readable catalogue with an unknown schema maps to the unknown-structure message.
    EXPECT_EQ(unknown.error(), catalogue_message::kUnknownStructure);
}

// A body that keeps arriving slowly, for three times the quick check's whole-request limit:
// that limit ends it, while the full check's fetch, which has only the read time-out, completes.
TEST_F(ManifestFetch, QuickFetchHasAWholeRequestLimit) {
    ScriptedReply slow;
    // Step size/8 + 1 cuts the body into at most eight pieces.
    for (std::size_t i = 0; i < kCatalogue.size(); i += kCatalogue.size() / 8 + 1) {
        slow.chunks.push_back(kCatalogue.substr(i, kCatalogue.size() / 8 + 1));
    }
    // With 300 ms between pieces, the gaps add up to more than two seconds, while each single gap
    // stays short enough for a read time-out.
    slow.chunk_gap = 300ms;
    server.route(kCataloguePath, slow);
    SiteSettings settings = site();
    settings.quick_catalogue_timeout = 800ms;

    // The quick check ends at 800 ms with a message containing "timed out".
    auto quick = fetch_manifest(true, settings);
    ASSERT_FALSE(quick);
    EXPECT_NE(quick.error().find("timed out"), std::string::npos) << quick.error();

    // The same slow reply succeeds on the full check, which has no whole-request limit.
    auto full = fetch_manifest(false, settings);
    EXPECT_TRUE(full) << full.error();
}

TEST_F(ManifestFetch, StallBetweenPiecesFails) {
    ScriptedReply stalled;
    stalled.chunks = {kCatalogue.substr(0, 20), kCatalogue.substr(20)};
    // After the first piece the server sends nothing more, so the 250 ms read time-out is what
    // ends the fetch.
    stalled.stall_after_chunks = 1;
    server.route(kCataloguePath, stalled);
    SiteSettings settings = site();
    settings.http.read_timeout = 250ms;
    auto result = fetch_manifest(false, settings);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("timed out"), std::string::npos) << result.error();
}

TEST_F(ManifestFetch, PlainHttpOriginIsRefusedBeforeAnyConnection) {
    SiteSettings settings = site();
    // The same server, addressed with an http origin.
    settings.origin = "http://127.0.0.1:" + std::to_string(server.port());
    auto result = fetch_manifest(false, settings);
    EXPECT_FALSE(result);
    // No connection was accepted, so the fetch refused the scheme before connecting.
    EXPECT_EQ(server.accepted_connections(), 0u);
}

TEST_F(ManifestFetch, StopAbandonsTheRequest) {
    ScriptedReply stalled;
    stalled.chunks = {kCatalogue.substr(0, 20), kCatalogue.substr(20)};
    stalled.stall_after_chunks = 1;
    server.route(kCataloguePath, stalled);
    // The stop is requested 100 ms into the stalled reply; the jthread is joined when the test
    // body ends.
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    auto result = fetch_manifest(false, site(), stop.get_token());
    ASSERT_FALSE(result);
    // A cancelled fetch reports this fixed text instead of a time-out.
    EXPECT_EQ(result.error(), "ZELVORA_CANCELLED");
}

// The client comes from the site's HTTP settings: a fake put there serves the fetch, with no
// connection made, and sees the request the fetch sends.
TEST(ManifestFetchClient, TheSettingsChooseTheClient) {
    // Shared record of what the fake sees; it outlives every client the factory makes.
    struct Seen {
        int clients = 0;
        std::vector<std::string> urls;
        std::vector<std::optional<std::chrono::milliseconds>> limits;
    };
    class FakeClient final : public HttpClient {
    public:
        explicit FakeClient(Seen& seen) : seen_(seen) {}
        Status<> get(const std::string& url, const RequestOptions& options, const HeadHandler& on_head,
                     const ChunkHandler& on_chunk) override {
            seen_.urls.push_back(url);
            seen_.limits.push_back(options.whole_limit);
            // Each handler may refuse; a refusal is returned as the fetch's own result. The head
            // announces status 200 and the catalogue's length, and the body comes in two halves.
            if (auto taken = on_head(ResponseHead{200, kCatalogue.size()}); !taken) return taken;
            const std::size_t half = kCatalogue.size() / 2;
            if (auto taken = on_chunk(std::span(kCatalogue).first(half)); !taken) return taken;
            return on_chunk(std::span(kCatalogue).subspan(half));
        }

    private:
        Seen& seen_;
    };

    Seen seen;
    SiteSettings site = default_site_settings();
    site.origin = "https://site.test";
    site.quick_catalogue_timeout = 1234ms;
    // Called once per fetch with the HTTP settings; each call adds to the client count.
    site.http.make_client = [&seen](const HttpSettings&) -> Result<std::unique_ptr<HttpClient>> {
        ++seen.clients;
        return std::unique_ptr<HttpClient>(std::make_unique<FakeClient>(seen));
    };

    auto quick = fetch_manifest(true, site);
    ASSERT_TRUE(quick) << quick.error();
    EXPECT_EQ(quick->files.size(), 1u);
    auto full = fetch_manifest(false, site);
    ASSERT_TRUE(full) << full.error();

    EXPECT_EQ(seen.clients, 2);
    EXPECT_EQ(seen.urls, (std::vector<std::string>(2, "https://site.test/updater/manifest.json")));
    ASSERT_EQ(seen.limits.size(), 2u);
    // The quick fetch passes the site's quick limit of 1234 ms as its whole-request limit.
    EXPECT_EQ(seen.limits[0], 1234ms);
    // The full fetch passes none.
    EXPECT_EQ(seen.limits[1], std::nullopt);

    // A factory that fails ends the fetch before any request.
    site.http.make_client = [](const HttpSettings&) -> Result<std::unique_ptr<HttpClient>> {
        return fail("no client here");
    };
    auto refused = fetch_manifest(false, site);
    ASSERT_FALSE(refused);
    // The factory's error text comes back unchanged.
    EXPECT_EQ(refused.error(), "no client here");
}

}  // namespace
}  // namespace zelvora
