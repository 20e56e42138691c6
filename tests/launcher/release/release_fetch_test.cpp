// The release description against a local HTTPS server, signed with a key made by the test.

#include "launcher/release/release_fetch.hpp"

#include "common/base64/base64url.hpp"
#include "config/app_config/semver.hpp"
#include "launcher/release/release_signature.hpp"
#include "launcher/support/release_signer.hpp"
#include "support/https_test_server.hpp"
#include "support/test_server_http.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace zelvora {
namespace {

using test_support::HttpsTestServer;
using test_support::kTestSignatureContext;
using test_support::ReleaseSigner;
using test_support::ScriptedReply;

// Sixty-four lowercase hex characters, the form the field checks accept.
// FieldChecksWithValidSignatures and SignaturesOverAnotherMessage build their refused digests from
// it: upper case, one character short, one character long, and a non-hex character.
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
// fetch_release is given only the server's origin. The first test checks that the one request made
// went to exactly this path, so the path is fixed by fetch_release and not by the site.
constexpr const char* kPath = "/downloads/zelvora-updater-release.json";

// Only adds surrounding quotes and escapes nothing. It is fit only for text without quotes or
// backslashes, which holds for the versions, hex digests and base64url signatures passed here.
std::string json_string(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Each test gets its own key pair and its own HTTPS server. Descriptions are signed with `signer`
// and the site trusts `signer.public_key()`, so a signature made by any other ReleaseSigner has to
// be refused.
class ReleaseFetch : public ::testing::Test {
protected:
    // Built afresh on each call from the running server. The trust triple is the base64url public
    // key, the test signature context and "0.2.10" as the running version. That version is what
    // "newer" is measured against, and it is the version the first test expects in the User-Agent.
    LauncherSite site() const {
        LauncherSite s;
        s.origin = server.origin();
        s.http = test_support::test_server_http(server);
        s.trust = {signer.public_key(), std::string(kTestSignatureContext), "0.2.10"};
        return s;
    }

    // Serves `reply` as the description and fetches it.
    Result<std::optional<Release>> fetch(ScriptedReply reply) {
        // The tests call this several times on the same path and expect the latest body each time,
        // so routing a path again must replace its earlier reply.
        server.route(kPath, std::move(reply));
        return fetch_release(site());
    }
    // Shorthand for a 200 reply whose whole body is `body`.
    Result<std::optional<Release>> fetch(std::string body) { return fetch(ScriptedReply::text(200, std::move(body))); }

    // A description in object form whose signature covers exactly the given values.
    std::string signed_object(std::string_view version, std::uint64_t size, std::string_view sha256,
                              std::string_view extra = "") const {
        // The signature covers only version, size and sha256 under the test context. `extra` is
        // spliced in after sha256 and before signature, so whatever it adds to the object is not
        // signed.
        const std::string signature =
            signer.sign_base64(ReleaseSigner::message(kTestSignatureContext, version, size, sha256));
        return "{\"version\":" + json_string(version) + ",\"size\":" + std::to_string(size) +
               ",\"sha256\":" + json_string(sha256) + std::string(extra) + ",\"signature\":" + json_string(signature) +
               "}";
    }
    // The same key order as signed_object, but the caller supplies the signature. This lets a test
    // pair correct fields with a signature over another message, made by another key, or in
    // another encoding.
    std::string with_signature(std::string_view version, std::uint64_t size, std::string_view sha256,
                               std::string_view signature) const {
        return "{\"version\":" + json_string(version) + ",\"size\":" + std::to_string(size) +
               ",\"sha256\":" + json_string(sha256) + ",\"signature\":" + json_string(signature) + "}";
    }

    ReleaseSigner signer;
    HttpsTestServer server;
};

// A success that holds no value means "nothing newer". A success that holds a value is a release,
// and only its version is checked here. Because ASSERT_* inside a helper returns only from the
// helper, the caller's further checks still run.
void expect_release(const Result<std::optional<Release>>& got, std::string_view version) {
    ASSERT_TRUE(got) << got.error();
    ASSERT_TRUE(got->has_value()) << "no release";
    EXPECT_EQ((*got)->version, version);
}

// The success-without-release outcome. It is what a version not newer than 0.2.10, or a 404, must
// produce.
void expect_no_release(const Result<std::optional<Release>>& got) {
    ASSERT_TRUE(got) << got.error();
    EXPECT_FALSE(got->has_value());
}

// Compares the whole error text. Tests that need only a prefix of a parser message use rfind(...,
// 0) instead.
void expect_error(const Result<std::optional<Release>>& got, std::string_view text) {
    ASSERT_FALSE(got) << "unexpected success";
    EXPECT_EQ(got.error(), text);
}

// Besides the fields, the test checks that exactly one request was made, to kPath, with a
// User-Agent naming the running version from the trust triple.
TEST_F(ReleaseFetch, ANewerSignedReleaseIsReportedAsRead) {
    auto got = fetch(signed_object("0.2.11", 1234, kDigest));
    expect_release(got, "0.2.11");
    EXPECT_EQ((*got)->size, 1234u);
    EXPECT_EQ((*got)->sha256, kDigest);
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].path, kPath);
    EXPECT_EQ(server.requests()[0].user_agent, "ZELVORA-Updater/0.2.10");
}

// The description may be at most 4096 bytes long.
TEST_F(ReleaseFetch, BodySizeBound) {
    const std::string object = signed_object("0.2.11", 1234, kDigest);
    // Pads with spaces, which may follow the document, so that the padded body differs from a
    // plain one only in length. For example, an object of n bytes gets 4096 - n spaces.
    const std::string exact = object + std::string(4096 - object.size(), ' ');
    ASSERT_EQ(exact.size(), 4096u);
    expect_release(fetch(exact), "0.2.11");

    // 4097 bytes: one byte past the bound is refused with the size text, not parsed.
    expect_error(fetch(exact + " "), "Невірний розмір опису лаунчера.");

    // The same 4097 bytes delivered in three pieces, of 2000, 2096 and 1 bytes, must meet the same
    // refusal.
    ScriptedReply pieces;
    pieces.chunks = {exact.substr(0, 2000), exact.substr(2000), " "};
    expect_error(fetch(pieces), "Невірний розмір опису лаунчера.");
}

// Whitespace after the document is allowed; anything else is a parse error. The parser's messages
// carry a column that depends on the signature length, so only their prefix is compared.
TEST_F(ReleaseFetch, WhatMayFollowTheDocument) {
    const std::string object = signed_object("0.2.11", 1234, kDigest);
    expect_release(fetch(object + "\n  \t\r\n"), "0.2.11");
    auto trailing = fetch(object + " x");
    ASSERT_FALSE(trailing);
    EXPECT_EQ(trailing.error().rfind("trailing characters at line 1 column ", 0), 0u) << trailing.error();
    // An empty 200 body is a parse error at column 0, not "no release".
    expect_error(fetch(""), "EOF while parsing a value at line 1 column 0");
}

// The positional form puts the four values in the order version, size, sha256, signature. The
// signature is over the same message as in the object form.
TEST_F(ReleaseFetch, ArrayForm) {
    const std::string signature =
        signer.sign_base64(ReleaseSigner::message(kTestSignatureContext, "0.2.11", 1234, kDigest));
    const std::string values = "\"0.2.11\",1234," + json_string(kDigest);
    expect_release(fetch("[" + values + "," + json_string(signature) + "]"), "0.2.11");

    // Leaving out the signature gives a length error that names three elements against the four
    // expected.
    auto three = fetch("[" + values + "]");
    ASSERT_FALSE(three);
    EXPECT_EQ(three.error().rfind("invalid length 3, expected struct Release with 4 elements", 0), 0u) << three.error();

    // A fifth element is reported as trailing characters, not as a length error.
    auto five = fetch("[" + values + "," + json_string(signature) + ",1]");
    ASSERT_FALSE(five);
    EXPECT_EQ(five.error().rfind("trailing characters", 0), 0u) << five.error();
}

// Unknown keys such as "note" or "url" are accepted and dropped. Since the signature covers only
// the three fields, they cannot change the release that is returned.
TEST_F(ReleaseFetch, ExtraKeysAreIgnoredAndNotSigned) {
    expect_release(fetch(signed_object("0.2.11", 1234, kDigest, R"(,"note":"hello","url":"https://elsewhere/x.exe")")),
                   "0.2.11");
    // A signed key given twice is refused even when both values are equal.
    auto repeated = fetch(signed_object("0.2.11", 1234, kDigest, R"(,"size":1234)"));
    ASSERT_FALSE(repeated);
    EXPECT_EQ(repeated.error().rfind("duplicate field `size` at line 1 column ", 0), 0u) << repeated.error();
    // A bare JSON string is neither an object nor an array, so it fails as "expected struct
    // Release".
    auto not_a_record = fetch("\"0.2.11\"");
    ASSERT_FALSE(not_a_record);
    EXPECT_NE(not_a_record.error().find("expected struct Release"), std::string::npos) << not_a_record.error();
}

// Each case carries a valid signature over its own values, so a refusal here comes from the field
// rules and not from verification.
TEST_F(ReleaseFetch, FieldChecksWithValidSignatures) {
    struct Case {
        std::string version;
        std::uint64_t size;
        std::string sha256;
    };
    std::string upper = kDigest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // In order: size 0; size 67,108,865 (2^26 + 1); an upper-case digest; 63 hex characters; 65
    // hex characters; 64 characters ending in 'g'; a pre-release version; a version with build
    // metadata.
    const std::vector<Case> refused = {
        {"0.2.11", 0, kDigest},          {"0.2.11", 67'108'865, kDigest},
        {"0.2.11", 1234, upper},         {"0.2.11", 1234, kDigest.substr(1)},
        {"0.2.11", 1234, kDigest + "0"}, {"0.2.11", 1234, kDigest.substr(1) + "g"},
        {"1.0.0-beta", 1234, kDigest},   {"1.0.0+build", 1234, kDigest},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.version + " " + std::to_string(c.size) + " " + c.sha256);
        expect_error(fetch(signed_object(c.version, c.size, c.sha256)), "Невірні дані оновлення лаунчера.");
    }
    // The size bound is inclusive: 67,108,864, which is 2^26 bytes, is accepted.
    expect_release(fetch(signed_object("0.2.11", 67'108'864, kDigest)), "0.2.11");
}

// For each version the semver parser refuses, the fetch fails with the parser's own text. The
// expected text is therefore taken from parse_semver rather than written out.
TEST_F(ReleaseFetch, VersionsTheParserRefuses) {
    for (const char* version : {"v1.0.0", "01.0.0", "1.0", "1.0.0 ", ""}) {
        SCOPED_TRACE(version);
        auto parsed = parse_semver(version);
        ASSERT_FALSE(parsed);
        expect_error(fetch(signed_object(version, 1234, kDigest)), parsed.error());
    }
}

TEST_F(ReleaseFetch, OnlyANewerVersionIsARelease) {
    for (const char* version : {"0.2.10", "0.2.9", "0.1.99", "0.0.0"}) {
        SCOPED_TRACE(version);
        expect_no_release(fetch(signed_object(version, 1234, kDigest)));
    }
    for (const char* version : {"0.2.11", "0.3.0", "0.10.0", "1.0.0"}) {
        SCOPED_TRACE(version);
        expect_release(fetch(signed_object(version, 1234, kDigest)), version);
    }
}

// Tries sizes upward from 1000 until the signature holds both '-' and '_'. The loop has no bound;
// it ends at the first size whose signature has both characters.
TEST_F(ReleaseFetch, SignatureEncodings) {
    // Find values whose signature uses both characters that differ from standard base64.
    std::string signature;
    std::uint64_t size = 1000;
    for (;; ++size) {
        signature = signer.sign_base64(ReleaseSigner::message(kTestSignatureContext, "0.2.11", size, kDigest));
        if (signature.find('-') != std::string::npos && signature.find('_') != std::string::npos) break;
    }
    // The unpadded base64url form is the one accepted.
    expect_release(fetch(with_signature("0.2.11", size, kDigest, signature)), "0.2.11");

    // Padding is refused by the decoder. '=' is symbol 61, and a 64-byte signature takes 86
    // unpadded characters, so the first '=' sits at offset 86.
    auto padded = fetch(with_signature("0.2.11", size, kDigest, signature + "=="));
    ASSERT_FALSE(padded);
    EXPECT_EQ(padded.error(), "Invalid symbol 61, offset 86.");

    std::string standard = signature;
    // Maps the URL-safe characters onto the standard alphabet's '+' and '/'. The base64url decoder
    // refuses these, and the fetch passes the decoder's text through unchanged.
    for (char& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;
    auto decoded = decode_base64url(standard);
    ASSERT_FALSE(decoded);
    expect_error(fetch(with_signature("0.2.11", size, kDigest, standard)), decoded.error());

    // Correct base64, wrong length: 63 bytes.
    const std::string short_signature = encode_base64url(signer.sign("x").substr(0, 63));
    expect_error(fetch(with_signature("0.2.11", size, kDigest, short_signature)),
                 "Підпис оновлення лаунчера недійсний.");
}

// Each message below is signed by the trusted key but differs from what the fields claim: another
// context, CR before every LF, the final newline dropped, an upper-case digest, and size 1235
// instead of 1234. Each must fail verification.
TEST_F(ReleaseFetch, SignaturesOverAnotherMessage) {
    std::string upper = kDigest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string proper = ReleaseSigner::message(kTestSignatureContext, "0.2.11", 1234, kDigest);
    // Inserting '\r' before each '\n' turns the LF-separated message into CRLF lines.
    std::string with_crs;
    for (char c : proper) {
        if (c == '\n') with_crs += '\r';
        with_crs += c;
    }
    const std::vector<std::string> wrong_messages = {
        ReleaseSigner::message("ZELVORA other release ctx 1", "0.2.11", 1234, kDigest),
        with_crs,
        proper.substr(0, proper.size() - 1),
        ReleaseSigner::message(kTestSignatureContext, "0.2.11", 1234, upper),
        ReleaseSigner::message(kTestSignatureContext, "0.2.11", 1235, kDigest),
    };
    for (const std::string& message : wrong_messages) {
        expect_error(fetch(with_signature("0.2.11", 1234, kDigest, signer.sign_base64(message))),
                     "Підпис оновлення лаунчера недійсний.");
    }
    // Signed by another key.
    ReleaseSigner stranger;
    expect_error(fetch(with_signature("0.2.11", 1234, kDigest, stranger.sign_base64(proper))),
                 "Підпис оновлення лаунчера недійсний.");
}

// 0.2.9 is older than 0.2.10. With a stranger's signature the result is the signature error, not
// "no release", so verification must come before the version comparison. With the trusted
// signature, the same description is simply no release.
TEST_F(ReleaseFetch, TheSignatureIsJudgedBeforeTheVersion) {
    ReleaseSigner stranger;
    const std::string old_message = ReleaseSigner::message(kTestSignatureContext, "0.2.9", 1234, kDigest);
    expect_error(fetch(with_signature("0.2.9", 1234, kDigest, stranger.sign_base64(old_message))),
                 "Підпис оновлення лаунчера недійсний.");
    expect_no_release(fetch(with_signature("0.2.9", 1234, kDigest, signer.sign_base64(old_message))));
}

// The trusted public key goes through the same base64url decoder as signatures. A 32-byte key is
// 43 characters, so an appended '=' is reported at offset 43.
TEST_F(ReleaseFetch, TheBuiltInKeyIsDecodedByTheSameRules) {
    server.route(kPath, ScriptedReply::text(200, signed_object("0.2.11", 1234, kDigest)));
    LauncherSite padded = site();
    padded.trust.signing_key += "=";
    auto got = fetch_release(padded);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "Invalid symbol 61, offset 43.");

    LauncherSite wrong_length = site();
    // A key that decodes to 31 bytes is not reported as a decoding error. It surfaces as the
    // invalid-signature text.
    wrong_length.trust.signing_key = encode_base64url(std::string(31, 'k'));
    expect_error(fetch_release(wrong_length), "Підпис оновлення лаунчера недійсний.");
}

// A 404 means no release even when its body is a valid description. Other statuses, such as 500
// and 403, are errors built by http_status_error from the status and the full URL.
TEST_F(ReleaseFetch, Statuses) {
    expect_no_release(fetch(ScriptedReply::text(404, signed_object("0.2.11", 1234, kDigest))));
    expect_error(fetch(ScriptedReply::text(500, "")), http_status_error(500, server.url(kPath)));
    expect_error(fetch(ScriptedReply::text(403, "")), http_status_error(403, server.url(kPath)));

    // A redirect is not followed: its body is read as the description.
    ScriptedReply moved = ScriptedReply::text(301, signed_object("0.2.11", 1234, kDigest));
    // The Location header is ignored.
    moved.headers.push_back({"Location", "https://elsewhere.example/release.json"});
    expect_release(fetch(moved), "0.2.11");
    // Four requests, one for each of the 404, 500, 403 and 301 replies. No extra request was made
    // to follow the redirect.
    EXPECT_EQ(server.request_count(), 4u);
}

// The site is captured while the server runs, then the server stops, so the origin points at a
// closed port. The HTTP client's wording varies, so only its presence is checked.
TEST_F(ReleaseFetch, NoServerGivesTheClientsText) {
    LauncherSite closed = site();
    server.stop();
    auto got = fetch_release(closed);
    ASSERT_FALSE(got);
    EXPECT_FALSE(got.error().empty());
}

}  // namespace
}  // namespace zelvora
