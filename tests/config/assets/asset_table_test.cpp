/*
 * Checks the compiled-in asset table against the page folder on disk: which paths and media types
 * it holds, that each entry decodes to the file's bytes, how lookup and the request-to-key rule
 * treat paths, that corrupt streams come back absent, and what content security policy is served
 * with the page. Expected bytes come from the folder through read_bytes, except the page script,
 * which served_page_script rewrites the way the table holds it. Every test reads the shared
 * ASSET_TABLE and needs no call order. The policy tests recompute the script digest with OpenSSL,
 * which ties the served policy to the script the same table serves.
 */
#include "config/assets/asset_table.hpp"

#include "build_config.hpp"
#include "config/app_config/app_config.hpp"
#include "config/assets/decoded_asset.hpp"
#include "support/file_contents.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zelvora {
namespace {

namespace fs = std::filesystem;

// The build passes this folder in as ZELVORA_UI_DIR; every expected path below is relative to it,
// and the disk listing walks it recursively.
const fs::path kPageFolder = ZELVORA_UI_DIR;

// The file's bytes; a missing file fails the test.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    // EXPECT rather than ASSERT: a missing file records a failure and the helper still goes on to
    // read_file, so the later byte comparison reports it as well.
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    const std::string bytes = testing::read_file(path);
    return {bytes.begin(), bytes.end()};
}

// Builds a CSP hash source: the SHA-256 of the bytes in base64, wrapped as 'sha256-…'. A 32-byte
// digest encodes to 44 characters, so the result is 8 + 44 + 1 = 53 characters, which the policy
// test asserts.
std::string sha256_hash_source(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr), 1);
    // The 64 bytes hold the 44 base64 characters plus the NUL that EVP_EncodeBlock writes; the
    // length it returns leaves the NUL out.
    unsigned char base64[64] = {};
    const int length = EVP_EncodeBlock(base64, digest, static_cast<int>(size));
    return "'sha256-" + std::string(reinterpret_cast<char*>(base64), static_cast<std::size_t>(length)) + "'";
}

// The page script as the table holds it: the build writes the configured site origin into its
// one SITE_ORIGIN line.
std::vector<std::uint8_t> served_page_script() {
    const std::vector<std::uint8_t> bytes = read_bytes(kPageFolder / "updater.js");
    std::string script(bytes.begin(), bytes.end());
    const std::string start = "\nconst SITE_ORIGIN = \"";
    // If the marker is missing, find returns npos and adding start.size() wraps around, so value
    // equals npos + start.size() exactly in that case, which the next line checks. Because of the
    // leading newline, the declaration must begin a line after the first one.
    const std::size_t value = script.find(start) + start.size();
    EXPECT_NE(value, std::string::npos + start.size());
    // Replaces everything from after the opening quote up to the next quote with the configured
    // origin, so the rest of the line, the closing quote and semicolon included, stays as written.
    script.replace(value, script.find('"', value) - value, build::SITE_ORIGIN);
    return {script.begin(), script.end()};
}

// A page file as the table must give it back.
std::vector<std::uint8_t> expected_file(const std::string& path) {
    // Table paths begin with a slash. substr(1) drops it, because appending an absolute path to an
    // fs::path would replace the folder: "/art/logo.png" reads kPageFolder/art/logo.png.
    return path == "/updater.js" ? served_page_script() : read_bytes(kPageFolder / path.substr(1));
}

// Thirteen paths with their media types. They serve both as the expected table contents and as the
// expected set of files on disk, so a new page file must be added here too.
const std::map<std::string, std::string> kExpectedAssets = {
    {"/index.html", "text/html"},
    {"/updater.css", "text/css"},
    {"/updater.js", "text/javascript"},
    {"/art/launcher-background.mp4", "video/mp4"},
    {"/art/cinema-siege.webp", "image/webp"},
    {"/art/logo.png", "image/png"},
    {"/art/castle.jpg", "image/jpeg"},
    {"/art/market.webp", "image/webp"},
    {"/art/hero-right.jpg", "image/jpeg"},
    {"/art/hero-left.jpg", "image/jpeg"},
    {"/art/treasure.jpg", "image/jpeg"},
    {"/art/crest.png", "image/png"},
    {"/art/siege.webp", "image/webp"},
};

TEST(AssetTable, HoldsExactlyThePageFolderWithMediaTypes) {
    std::map<std::string, std::string> listed;
    for (const AssetEntry& entry : ASSET_TABLE.entries) {
        // emplace keeps the first of two equal paths, so a repeated path would shrink the map
        // below the table's size and fail one of the two checks below.
        listed.emplace(std::string(entry.path), std::string(entry.media_type));
    }
    EXPECT_EQ(ASSET_TABLE.entries.size(), 13u);
    EXPECT_EQ(listed, kExpectedAssets);

    // The folder holds those files and nothing else.
    std::set<std::string> on_disk;
    for (const auto& item : fs::recursive_directory_iterator(kPageFolder)) {
        // generic_string gives forward slashes on every platform, so a nested file becomes
        // "/art/logo.png", in the table's key form; directories are not counted as assets.
        if (!item.is_directory()) on_disk.insert("/" + item.path().lexically_relative(kPageFolder).generic_string());
    }
    std::set<std::string> expected_paths;
    for (const auto& [path, type] : kExpectedAssets) expected_paths.insert(path);
    EXPECT_EQ(on_disk, expected_paths);

    // Lookup relies on byte order.
    for (std::size_t i = 1; i < ASSET_TABLE.entries.size(); ++i) {
        // Each path must sort strictly after the one before, which also rules out a repeated path.
        EXPECT_LT(ASSET_TABLE.entries[i - 1].path, ASSET_TABLE.entries[i].path);
    }
}

TEST(AssetTable, DecodesEveryEntryToTheFileOnDisk) {
    for (const auto& [path, type] : kExpectedAssets) {
        SCOPED_TRACE(path);
        // An ASSERT inside the loop ends the whole test at the first missing entry; SCOPED_TRACE
        // names which entry it was.
        const auto decoded = lookup_asset(ASSET_TABLE, path);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, expected_file(path));
    }
}

TEST(AssetTable, PageScriptNamesTheConfiguredSiteOrigin) {
    const auto decoded = lookup_asset(ASSET_TABLE, "/updater.js");
    ASSERT_TRUE(decoded.has_value());
    const std::string script(decoded->begin(), decoded->end());
    const std::string line = "\nconst SITE_ORIGIN = \"" + std::string(build::SITE_ORIGIN) + "\";\n";
    EXPECT_NE(script.find(line), std::string::npos);
    // find and rfind agree only when the marker occurs once, so the rewritten declaration is the
    // only one in the script.
    EXPECT_EQ(script.find("\nconst SITE_ORIGIN = "), script.rfind("\nconst SITE_ORIGIN = "));
}

TEST(AssetTable, TheVideoIsASmallFragmentedMp4) {
    const auto video = lookup_asset(ASSET_TABLE, "/art/launcher-background.mp4");
    ASSERT_TRUE(video.has_value());
    // Under 1 MiB, that is 1 << 20 = 1,048,576 bytes.
    EXPECT_LT(video->size(), 1u << 20);
    const std::string bytes(video->begin(), video->end());
    // An MP4 file is a run of boxes, each a 4-byte size followed by a 4-byte type, so the first
    // box's type sits at offsets 4 to 7 and must be ftyp.
    EXPECT_EQ(bytes.substr(4, 4), "ftyp");
    EXPECT_NE(bytes.find("mvex"), std::string::npos);  // movie extends: fragments follow
    // These searches look anywhere in the bytes: moof marks a movie fragment, avc1 and mp4a the
    // video and audio sample entries.
    EXPECT_NE(bytes.find("moof"), std::string::npos);
    EXPECT_NE(bytes.find("avc1"), std::string::npos);
    EXPECT_NE(bytes.find("mp4a"), std::string::npos);
}

// Big-endian 32-bit field at `at`.
std::uint32_t be32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

TEST(AssetTable, TheVideoHeaderCarriesItsLength) {
    // A player learns the length of the fragments from the movie-extends header (mehd) before
    // it reads them; without it the length grows as it reads and a loop has no end to go from.
    const auto video = lookup_asset(ASSET_TABLE, "/art/launcher-background.mp4");
    ASSERT_TRUE(video.has_value());
    const std::string bytes(video->begin(), video->end());
    // Each find returns the offset of a box's type field, which is four bytes after the box
    // begins.
    const std::size_t mvhd = bytes.find("mvhd");
    const std::size_t mvex = bytes.find("mvex");
    const std::size_t mehd = bytes.find("mehd");
    ASSERT_NE(mvhd, std::string::npos);
    ASSERT_NE(mehd, std::string::npos);
    // Offsets point at type fields. mvex's type ends 4 bytes after its offset, and its first
    // child's 4-byte size comes before that child's type, so the child's type lies 8 bytes after
    // mvex's.
    EXPECT_EQ(mehd, mvex + 8);            // the first box inside the movie extends
    // In a version 0 mvhd, version and flags sit at +4, the creation and modification times at +8
    // and +12, and the timescale at +16. Version 1 widens the times and moves the timescale, so
    // the offsets below hold only for version 0.
    ASSERT_EQ(bytes.at(mvhd + 4), '\0');  // version 0: 32-bit times
    ASSERT_EQ(bytes.at(mehd + 4), '\0');
    // mehd's fragment duration at +8 counts in the movie timescale: 10000 over a timescale of 1000
    // is 10.0 seconds, inside the 9.9 to 10.2 window.
    const double seconds = double(be32(bytes, mehd + 8)) / be32(bytes, mvhd + 16);
    EXPECT_GT(seconds, 9.9);  // scripts/make-art makes ten seconds
    EXPECT_LT(seconds, 10.2);
}

TEST(AssetTable, LookupComparesThePathExactly) {
    // The exact path must be found, which shows that the misses below come from the comparison and
    // not from an empty table.
    EXPECT_NE(find_asset(ASSET_TABLE, "/updater.js"), nullptr);
    // Variants in letter case, missing or doubled leading slash, trailing slash or space, prefixes
    // and extensions, and "/zzz" past the end of the sorted paths. "/" and "" are not turned into
    // "/index.html" here; that mapping belongs to asset_key_for_request.
    for (const char* path : {"/Updater.js", "/UPDATER.JS", "/updater.JS", "updater.js", "/updater.js/", "//updater.js",
                             "/updater.js ", "/art/Logo.png", "/art", "/", "", "/index.htm", "/updater.jsx", "/zzz"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(find_asset(ASSET_TABLE, path), nullptr);
        EXPECT_FALSE(lookup_asset(ASSET_TABLE, path).has_value());
    }
}

TEST(AssetTable, CorruptStreamIsAbsent) {
    const AssetEntry* script = find_asset(ASSET_TABLE, "/updater.js");
    ASSERT_NE(script, nullptr);
    // stored holds the entry's compressed stream; each case below is built from a copy of it.
    const std::vector<std::uint8_t> stored(script->stored.begin(), script->stored.end());

    const std::vector<std::uint8_t> truncated(stored.begin(), stored.end() - 1);
    // One zero byte after a complete stream must also be refused, so the decoder has to check that
    // the stream ends exactly where the bytes end.
    const std::vector<std::uint8_t> trailing = [&] {
        auto bytes = stored;
        bytes.push_back(0);
        return bytes;
    }();
    const std::vector<std::uint8_t> reserved_window = {0x11};  // a window size the format reserves
    const std::vector<std::uint8_t> empty;

    for (const auto* bytes : {&truncated, &trailing, &reserved_window, &empty}) {
        // The sizes tell the cases apart: n - 1, n + 1, 1 and 0.
        SCOPED_TRACE(bytes->size());
        const AssetEntry entry{"/updater.js", "text/javascript", *bytes};
        EXPECT_FALSE(decode_asset(entry).has_value());

        const AssetEntry entries[] = {entry};
        // A table with only this entry and no global or per-page hashes, so lookup_asset and
        // decode_page_asset read the corrupt stream and not the real one.
        const AssetTable table{entries, {}, {}};
        EXPECT_FALSE(lookup_asset(table, "/updater.js").has_value());
        // All three decoding paths must report absence and not return partial bytes.
        EXPECT_FALSE(decode_page_asset(table, kContentSecurityPolicy, "/updater.js").has_value());
    }
}

TEST(AssetKey, FollowsTheRequestRule) {
    // The cases show the order of the rule. Empty or "/" becomes "/index.html", then one trailing
    // slash is dropped, then percent escapes are decoded. Letter case is kept, and a % without two
    // hex digits after it stays as written.
    const std::pair<const char*, const char*> cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/updater.css", "/updater.css"},
        {"/art/logo.png", "/art/logo.png"},
        {"/art/", "/art"},                     // one trailing slash goes
        {"/art//", "/art/"},                   // only one
        {"/art%2Flogo.png", "/art/logo.png"},  // decoded after the slash is removed
        {"/a%20b", "/a b"},
        {"/%75pdater.js", "/updater.js"},
        {"/100%", "/100%"},  // a broken escape stays as written
        {"/x%4", "/x%4"},
        {"/x%zz", "/x%zz"},
        {"/Updater.js", "/Updater.js"},
    };
    for (const auto& [request, key] : cases) {
        SCOPED_TRACE(request);
        EXPECT_EQ(asset_key_for_request(request), key);
    }
}

TEST(DecodedAsset, ServesPageWithPolicyHoldingTheScriptDigest) {
    // The digest of the script as served, with the configured origin written in, not of the file
    // on disk.
    const std::string digest = sha256_hash_source(served_page_script());
    // 'sha256- is 8 characters, 32 bytes take 44 base64 characters, and the closing quote adds 1:
    // 53 in all.
    ASSERT_EQ(digest.size(), 53u);
    ASSERT_EQ(ASSET_TABLE.global_script_hashes.size(), 1u);
    EXPECT_EQ(ASSET_TABLE.global_script_hashes[0], digest);

    std::string expected_policy(kContentSecurityPolicy);
    const std::string script_directive = "script-src 'self'";
    // Inserts a space and the digest right after "script-src 'self'", so "script-src 'self'; …"
    // becomes "script-src 'self' 'sha256-…'; …".
    expected_policy.insert(expected_policy.find(script_directive) + script_directive.size(), " " + digest);

    // All three requests reach the page through the request-to-key rule.
    for (const char* request : {"", "/", "/index.html"}) {
        SCOPED_TRACE(request);
        const auto response = decode_page_asset(ASSET_TABLE, kContentSecurityPolicy, request);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->key, "/index.html");
        EXPECT_EQ(response->media_type, "text/html");
        EXPECT_EQ(response->body, read_bytes(kPageFolder / "index.html"));
        ASSERT_TRUE(response->content_security_policy.has_value());
        EXPECT_EQ(*response->content_security_policy, expected_policy);
    }

    // The digest is that of the script the same table serves.
    const auto script = decode_page_asset(ASSET_TABLE, kContentSecurityPolicy, "/updater.js");
    ASSERT_TRUE(script.has_value());
    // Hashing the body that decode_page_asset serves closes the loop: if the table's script and
    // its recorded hash drifted apart, a browser applying the policy would refuse the script.
    EXPECT_EQ(sha256_hash_source(script->body), digest);
}

TEST(DecodedAsset, OtherFilesCarryNoPolicy) {
    for (const auto& [path, type] : kExpectedAssets) {
        // Only HTML carries a policy; every other entry is checked for its media type and for
        // having none.
        if (type == "text/html") continue;
        SCOPED_TRACE(path);
        const auto response = decode_page_asset(ASSET_TABLE, kContentSecurityPolicy, path);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->media_type, type);
        EXPECT_FALSE(response->content_security_policy.has_value());
    }
    // A path the table lacks gives no response at all, not a response without a policy.
    EXPECT_FALSE(decode_page_asset(ASSET_TABLE, kContentSecurityPolicy, "/missing.html").has_value());
}

TEST(PagePolicyHashes, GlobalHashesThenThePagesOwn) {
    const std::string_view global[] = {"'sha256-g'"};
    const std::string_view own_scripts[] = {"'sha256-s'"};
    const std::string_view own_styles[] = {"'sha256-t'"};
    // One page with its own script and style hashes. "/b.html" is left out of the list, to test
    // what an unlisted page gets.
    const PageHashSources pages[] = {{"/a.html", own_scripts, own_styles}};
    const AssetTable table{{}, global, pages};

    const PolicyHashes a = page_policy_hashes(table, "/a.html");
    // Global hashes come first, then the page's own.
    EXPECT_EQ(a.scripts, (std::vector<std::string_view>{"'sha256-g'", "'sha256-s'"}));
    EXPECT_EQ(a.styles, (std::vector<std::string_view>{"'sha256-t'"}));

    const PolicyHashes other = page_policy_hashes(table, "/b.html");
    // An unlisted page gets only the global scripts and no styles, since there is no global style
    // list.
    EXPECT_EQ(other.scripts, (std::vector<std::string_view>{"'sha256-g'"}));
    EXPECT_TRUE(other.styles.empty());

    // The real page has exactly one script hash, which, with globals first, is the global one
    // checked earlier, and no style hashes.
    const PolicyHashes index = page_policy_hashes(ASSET_TABLE, "/index.html");
    EXPECT_EQ(index.scripts.size(), 1u);
    EXPECT_TRUE(index.styles.empty());
}

TEST(PageMarkup, WorksUnderThePolicy) {
    const auto decoded = lookup_asset(ASSET_TABLE, "/index.html");
    ASSERT_TRUE(decoded.has_value());
    const std::string page(decoded->begin(), decoded->end());

    // The window and the page carry one title.
    EXPECT_NE(page.find("<title>" + std::string(kMainWindowTitle) + "</title>"), std::string::npos);

    // The policy refuses inline script and style: every script comes from a file.
    EXPECT_FALSE(std::regex_search(page, std::regex("<script(?![^>]*\\ssrc=)", std::regex::icase)));
    // Refuses an opening style element, a style attribute or any on… handler attribute such as
    // onclick=, ignoring case. The script check above uses an ECMAScript lookahead: a script tag
    // passes only if a src= preceded by whitespace appears before its closing >.
    EXPECT_FALSE(std::regex_search(page, std::regex("<style|\\sstyle=|\\son[a-z]+=", std::regex::icase)));
    // The page's one script is loaded as a module from updater.js, the file the table rewrites.
    EXPECT_NE(page.find("<script type=\"module\" src=\"updater.js\">"), std::string::npos);
}

}  // namespace
}  // namespace zelvora
