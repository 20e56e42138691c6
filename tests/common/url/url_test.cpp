/*
 * Checks the URL parser against Node.js's URL class over one shared table of inputs, and adds
 * targeted checks of components, error texts, ill-formed UTF-8 and the IDNA buffer bound. The
 * table from url_cases is written to a temporary JSON file, a temporary script reads it under node
 * in a single run, and ask_node returns one answer per case in table order, so answers are paired
 * with cases by index. parse_case runs the same case through parse_url, parsing a base first when
 * there is one, and as_node_fields reshapes the result into Node's field names so both sides
 * compare as JSON objects. Cases that carry standard_href skip Node and check the Standard's href
 * or a failure instead.
 */
#include "common/url/url.hpp"

#include "common/url/url_idna.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {
namespace {

using namespace std::string_literals;

// A 64-character lowercase hex object name, so every join onto a base must carry a long final
// segment through unchanged.
const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// One table row: the input, an optional base to resolve it against, and an optional answer that
// replaces Node's.
struct UrlCase {
    std::string input;
    // When absent, the input must be absolute on its own; when set, the base must parse first, or
    // the case fails with a "base: " error (see parse_case).
    std::optional<std::string> base = std::nullopt;
    // Set where Node.js 20 is behind the URL Standard or leaves out a check of UTS 46: the
    // href that the Standard gives instead, or "" where it fails.
    std::optional<std::string> standard_href = std::nullopt;
};

// Every case is run through Node.js's URL as well; both must agree on success and on every
// component, except where a case says that Node departs from the Standard. Bytes outside
// ASCII are written as UTF-8.
const std::vector<UrlCase>& url_cases() {
    // Laid out by hand: byte strings are split where a hex escape must end.
    // clang-format off
    static const std::vector<UrlCase> cases = {
        // Trimming, tab and newline removal, scheme case.
        {"  https://example.com/  "},
        {"\t\nhttps://exa\nmple.com/a\tb\r\n"},
        {"\x01\x1f https://example.com/x \x7f"},
        {"\x01\x1f https://example.com/x \x1f"},
        {"HTTPS://EXAMPLE.COM/PATH/File.TXT"},
        {"hTtPs://example.com"},
        // Slashes and backslashes.
        {"https:\\\\example.com\\a\\b"},
        {"https:example.com/a"},
        {"https:/\\/\\example.com/"},
        {"https:////example.com///"},
        // User information.
        {"https://user:pa ss@example.com/"},
        {"https://user@example.com/"},
        {"https://:secret@example.com/"},
        {"https://user:@example.com/"},
        {"https://@example.com/"},
        {"https://a@b:c@example.com/"},
        {"https://us\"er;=:p@ss:w@example.com/"},
        {"https://user@/"},
        {"https://user@:443/"},
        // Ports.
        {"https://example.com:443/"},
        {"https://example.com:80/"},
        {"http://example.com:80/"},
        {"http://example.com:443/"},
        {"ftp://example.com:21/"},
        {"ws://example.com:80/"},
        {"wss://example.com:443/x"},
        {"https://example.com:0/"},
        {"https://example.com:65535/"},
        {"https://example.com:65536/"},
        {"https://example.com:99999999999999999999/"},
        {"https://example.com:00000000000000443/"},
        {"https://example.com:/"},
        {"https://example.com:8a/"},
        {"https://example.com:-1/"},
        {"https://example.com:443:443/"},
        // IPv4.
        {"https://0x7f.1/"},
        {"https://127.1/"},
        {"https://0177.0.0.1/"},
        {"https://0X7F.0x0.00.01/"},
        {"https://2130706433/"},
        {"https://4294967295/"},
        {"https://4294967296/"},
        {"https://1.2.3.4.5/"},
        {"https://1.2.3.256/"},
        {"https://256.1.1.1/"},
        {"https://1.2.65536/"},
        {"https://1.2.3.4./"},
        {"https://1.2.3.4../"},
        {"https://09.1/"},
        {"https://1.2.3.0x/"},
        {"https://example.0x1f/"},
        {"https://example.09/"},
        {"https://1.2.3.4.example/"},
        {"https://%30x7f.1/"},
        {"https://0xffffffffffffffffffff/"},
        // IPv6.
        {"https://[::1]/"},
        {"https://[0:0:0:0:0:0:0:1]:8443/"},
        {"https://[2001:DB8:0:0:1:0:0:1]/"},
        {"https://[::ffff:192.168.0.1]/"},
        {"https://[0:0::0:0:1]/"},
        {"https://[1:0:0:2:0:0:0:3]/"},
        {"https://[1:0:0:2:0:0:3:4]/"},
        {"https://[1:2:3:4:5:6:7::]/"},
        {"https://[::]/"},
        {"https://[1:2:3:4:5:6:7:8:9]/"},
        {"https://[::1/"},
        {"https://[1::2::3]/"},
        {"https://[::1.2.3]/"},
        {"https://[::1.2.3.04]/"},
        {"https://[::1.2.3.4.5]/"},
        {"https://[1:2:3:4:5:6:7:1.2.3.4]/"},
        {"https://[12345::]/"},
        {"https://[:1]/"},
        {"https://[1:]/"},
        {"https://[::%31]/"},
        {"https://[::1]x/"},
        // Domains: IDNA, percent-decoding, forbidden code points.
        {"https://ПРИМЕР.укр/"},
        {"https://xn--e1afmkfd.xn--j1amh/"},
        {"https://XN--E1AFMKFD.xn--j1amh/"},
        {"https://Bücher.example/"},
        {"https://faß.de/"},
        {"https://ｅｘａｍｐｌｅ.com/"},
        {"https://example。com/"},
        {"https://xn--ab--cd.com/"},
        {"https://xn--zca.com/"},
        {"https://xn--/"},
        {"https://a..b/"},
        {"https://-x.com/"},
        {"https://x-.пример/"},
        {"https://ab--cd.рф/"},
        {"https://\u200d.com/"},
        {"https://a\u200db.com/"},
        {"https://\u05d0\u05d1.com/"},
        {"https://\u05d0a.com/"},
        // CheckBidi: a left-to-right label may hold no right-to-left letter, and a label of
        // a bidirectional name must start with a letter.
        {"https://a\u05d0.com/", std::nullopt, ""},
        {"https://1\u05d0.com/", std::nullopt, ""},
        {"https://\u0661.com/", std::nullopt, ""},
        // "xn--ab-" decodes to plain ASCII, which is not a valid Punycode label.
        {"https://xn--ab-/", std::nullopt, ""},
        {"https://\u0301a.com/"},
        {"https://a%2Eb/"},
        {"https://ex%41mple.com/"},
        {"https://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.com/"},
        {"https://ex%2541mple.com/"},
        {"https://ex%ample.com/"},
        {"https://%C2%AD/"},
        {"https://%FF/"},
        {"https://exa mple.com/"},
        {"https://exa<mple.com/"},
        {"https://a^b/"},
        {"https://a|b/"},
        {"https://a%00b/"},
        {"https://a%7Fb/"},
        {"https://a_b~c!$&'()*+,;=.com/"},
        {"https://a\xC2\xA0" "b/"},
        // Paths.
        {"https://a/b/./c/../d"},
        {"https://a/b/%2e/c/%2E%2e/d"},
        {"https://a/b/.%2e"},
        {"https://a/b/%2e."},
        {"https://a/b/c/.."},
        {"https://a/b/c/."},
        {"https://a/../../x"},
        {"https://a/..//x"},
        {"https://a/.../x"},
        {"https://a/%2e%2e%2f"},
        {"https://a/\xC3\xA4 \xD0\x96\"<>`{}|[]!$&'()*+,;=:@~"},
        // "^" joined the path percent-encode set in 2025.
        {"https://a/b^c", std::nullopt, "https://a/b%5Ec"},
        {"sc://h/a^b", std::nullopt, "sc://h/a%5Eb"},
        {"https://a/%zz%/%41"},
        {"https://a"},
        {"https://a?x"},
        {"https://a#x"},
        // Queries and fragments, null against empty.
        {"https://a/b?c d'\"<>`#e f`\"<>'"},
        {"sc://a/b?c d'\"<>`#e f"},
        {"https://a/?"},
        {"https://a/#"},
        {"https://a/?#"},
        {"https://a/?q#f#g?h"},
        {"https://a/?\xD1\x8F=%zz&x"},
        // Relative references.
        {"objects/" + kDigest, "https://cdn.example.com/files/"},
        {"objects/" + kDigest, "https://cdn.example.com/files"},
        {"objects/" + kDigest, "https://cdn.example.com"},
        {"objects/" + kDigest, "https://cdn.example.com/files/?x=1#y"},
        {"objects/" + kDigest, "https://u:p@[::1]:8443/a%20b/"},
        {"objects/" + kDigest, "https://zelvora.com/updater/"},
        {"../up", "https://a/b/c/"},
        {"..", "https://a/b/c"},
        {"./", "https://a/b/c"},
        {"//other.example/x", "https://a/b"},
        {"\\\\other\\x", "https://a/b"},
        {"/abs", "https://a/b/c?q"},
        {"?new", "https://a/b?q#f"},
        {"#frag", "https://a/b?q"},
        {"", "https://a/b?q#f"},
        {"  \t", "https://a/b?q#f"},
        {"https:rel", "https://a/b/c"},
        {"http:rel", "https://a/b/c"},
        {"http://x/objects", "https://a/b/"},
        {"objects/x", "mailto:someone@example.com"},
        {"#f", "mailto:someone@example.com"},
        {"x", "sc://h/a/b"},
        {"x", "sc:/a/b"},
        {"//h2/x", "sc://h/a"},
        {"x", "file:///C:/a/b"},
        {"/x", "file:///C:/a/b"},
        {"D:/x", "file:///C:/a/b"},
        {"..", "file:///C:/"},
        // file: URLs.
        {"file:///C:/a/../b"},
        {"file:///C|/x"},
        {"file://localhost/etc/hosts"},
        {"file://LOCALHOST/x"},
        {"FILE://Host/Share/x"},
        {"file:C:\\x\\y"},
        {"file:/x"},
        {"file://C:/x"},
        {"file://[::1]/x"},
        {"file://ex ample/"},
        {"file:"},
        // Other schemes.
        {"mailto:User@Example.com"},
        {"sc://Host:99/a/../b?x#y"},
        {"sc:/a/b"},
        {"sc:"},
        {"javascript:alert(1)"},
        {"data:text/plain,a b\x01\xC3\xA4"},
        {"sc:a b c#d e"},
        // A space right before "?" or "#" in an opaque path is encoded (2025), so the path
        // can never end in a space.
        {"sc:a b  ?c#d", std::nullopt, "sc:a b %20?c#d"},
        {"sc:a  #d", std::nullopt, "sc:a %20#d"},
        {"sc://a b/"},
        {"sc://\xC3\xA4%41/"},
        {"sc:///x"},
        {"sc://"},
        {"sc://[::1]:22/"},
        {"sc://[x]/"},
        {"non-special:/.//p"},
        {"non-special:/..//p"},
        {"a+b-c.d:x"},
        // A final ".." leaves an empty last segment ("/foo/.." gives "/foo/"), also when it
        // empties the path; Node 20 drops that segment outside the special schemes.
        {"sc://h/a/.."},
        {"sc://h/..", std::nullopt, "sc://h/"},
        {"..", "sc:/a", "sc:/"},
        {"sc://u:p@h/"},
        {"sc://h:0x1/"},
        // Failures without a base.
        {""},
        {"objects/x"},
        {"https://"},
        {"https:///"},
        {"http://:80/"},
        {"1https://a/"},
        {"://a/"},
    };
    // clang-format on
    return cases;
}

// A temporary file that is removed when the test is done with it.
class TempFile {
public:
    // Creates the file with mkstemp and writes all of the content in one call; an empty path_
    // afterwards means no usable file. The name must be a writable array because mkstemp replaces
    // the six X's in place.
    explicit TempFile(const std::string& content) {
        char name[] = "/tmp/url-test-XXXXXX";
        const int fd = mkstemp(name);
        // A failed mkstemp leaves path_ empty, so the destructor has nothing to remove.
        if (fd < 0) return;
        path_ = name;
        // A short write counts as failure: the returned count must equal the content size exactly.
        const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(fd);
        // A failed write clears the path, so callers see the same empty path as when mkstemp
        // fails.
        if (!written) path_.clear();
    }
    // Unlinks only when a path is set, that is, when the file was created and fully written.
    ~TempFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    // Copying is deleted so two objects never unlink the same path.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Run as "node <script> <data>", so the data file is process.argv[2]. The script builds a URL per
// case, passing the base only when the case has one, and prints one object per case: the nine URL
// fields, or a failure holding the error's code or else its message.
constexpr const char* kNodeScript = R"js(
const fs = require('fs');
const cases = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const answers = cases.map(({input, base}) => {
  try {
    const u = base === undefined ? new URL(input) : new URL(input, base);
    return {href: u.href, protocol: u.protocol, username: u.username, password: u.password,
            hostname: u.hostname, port: u.port, pathname: u.pathname, search: u.search, hash: u.hash};
  } catch (e) {
    return {failure: String(e.code || e.message)};
  }
});
process.stdout.write(JSON.stringify(answers));
)js";

// Runs the whole table through node once. Empty on any failure (node missing included).
std::optional<nlohmann::json> ask_node(const std::vector<UrlCase>& cases) {
    // The request carries only input and base; standard_href stays on this side, so Node always
    // answers with its own behaviour.
    nlohmann::json request = nlohmann::json::array();
    for (const auto& c : cases) {
        nlohmann::json item{{"input", c.input}};
        if (c.base) item["base"] = *c.base;
        request.push_back(std::move(item));
    }
    // Both files live until this function returns, which covers the whole node run; their
    // destructors remove them afterwards.
    TempFile script(kNodeScript);
    TempFile data(request.dump());
    // An empty path means a temporary file could not be created or fully written.
    if (script.path().empty() || data.path().empty()) return std::nullopt;
    // popen runs this through the shell, so node must be found on PATH.
    const std::string command = "node " + script.path() + " " + data.path();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string output;
    char chunk[4096];
    // Reads node's stdout in 4096-byte chunks until fread returns 0 at the end of output or on a
    // read error.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
    // Any non-zero status from pclose, including the shell failing to find node, gives no answers.
    if (::pclose(pipe) != 0) return std::nullopt;
    // With false as the third argument, bad JSON yields a discarded value instead of an exception.
    auto answers = nlohmann::json::parse(output, nullptr, false);
    // There must be exactly one answer per case, because the test pairs answers with cases by
    // position.
    if (answers.is_discarded() || !answers.is_array() || answers.size() != cases.size()) return std::nullopt;
    return answers;
}

// Resolves a case as the Node script does. A base that fails to parse becomes a failure prefixed
// "base: ", rather than the input being parsed without it.
Result<Url> parse_case(const UrlCase& c) {
    if (!c.base) return parse_url(c.input);
    auto base = parse_url(*c.base);
    if (!base) return fail("base: " + base.error());
    return parse_url(c.input, *base);
}

// Our URL in the shape of Node's URL object.
nlohmann::json as_node_fields(const Url& url) {
    return {{"href", url.href()},
            {"protocol", url.scheme + ":"},
            {"username", url.username},
            {"password", url.password},
            {"hostname", url.host.value_or("")},
            {"port", url.port ? std::to_string(*url.port) : ""},
            {"pathname", url.path},
            {"search", url.query && !url.query->empty() ? "?" + *url.query : ""},
            {"hash", url.fragment && !url.fragment->empty() ? "#" + *url.fragment : ""}};
}

// An override decides a case on its own. Otherwise Node's failure must be our failure, Node's
// success must match all nine fields, and our href must parse again, with no base, to the same
// href.
TEST(ParseUrl, AgreesWithNodeOverTheTable) {
    const auto& cases = url_cases();
    const auto answers = ask_node(cases);
    ASSERT_TRUE(answers) << "node (Node.js) must be installed and on PATH to check the URL parser";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // The input is JSON-dumped so that control bytes and newlines show escaped in failure
        // messages.
        SCOPED_TRACE("input " + nlohmann::json(c.input).dump() + (c.base ? " base " + *c.base : ""));
        const auto ours = parse_case(c);
        if (c.standard_href) {
            // An empty standard_href means the Standard rejects the input, so only failure is
            // checked.
            if (c.standard_href->empty())
                EXPECT_FALSE(ours.ok()) << "we give " << ours->href();
            else
                EXPECT_EQ(ours.ok() ? ours->href() : ours.error(), *c.standard_href);
            // Overridden cases never look at Node's answer.
            continue;
        }
        // Indexed in table order, the same order as the request built in ask_node.
        const auto& expected = (*answers)[i];
        if (expected.contains("failure")) {
            EXPECT_FALSE(ours.ok()) << "node fails (" << expected["failure"] << "), we give " << ours->href();
            continue;
        }
        if (!ours.ok()) {
            ADD_FAILURE() << "node gives " << expected["href"] << ", we fail: " << ours.error();
            continue;
        }
        // Comparing whole JSON objects fails on any one differing field and prints both objects.
        EXPECT_EQ(as_node_fields(*ours), expected);
        // The serialization parses back to itself.
        const auto again = parse_url(ours->href());
        // The reparse has no base, so every accepted result's href must be an absolute URL.
        if (!again.ok())
            ADD_FAILURE() << again.error();
        else
            EXPECT_EQ(again->href(), ours->href());
    }
}

// A null query or fragment means its delimiter was absent; an empty one means "?" or "#" was
// present with nothing after it, and href writes the delimiter back.
TEST(ParseUrl, KeepsNullAndEmptyQueryAndFragmentApart) {
    const auto none = parse_url("https://a/b");
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->query);
    EXPECT_FALSE(none->fragment);
    const auto bare = parse_url("https://a/b?#");
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare->query, "");
    EXPECT_EQ(bare->fragment, "");
    EXPECT_EQ(bare->href(), "https://a/b?#");
}

// Surrounding spaces are trimmed, scheme and host are lowercased, the https default port 443 is
// stored as no port, and the empty path becomes "/".
TEST(ParseUrl, GivesTheComponentsThatSourceChecksRelyOn) {
    const auto url = parse_url(" HTTPS://Mirror.Example:443 ");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->host, "mirror.example");
    EXPECT_FALSE(url->port);
    EXPECT_EQ(url->path, "/");
    EXPECT_TRUE(url->username.empty() && url->password.empty());

    const auto with_port = parse_url("https://mirror.example:8443/files/");
    ASSERT_TRUE(with_port.ok());
    EXPECT_EQ(with_port->port, 8443);

    // No host at all is not the same as an empty host.
    const auto opaque = parse_url("mailto:a@b");
    ASSERT_TRUE(opaque.ok());
    EXPECT_FALSE(opaque->host);
    const auto file = parse_url("file:///x");
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->host, "");
}

// The source ends in "/", so the object name is appended after the last segment. With a base
// ending in ".../files", as in the table, "files" would be replaced instead.
TEST(ParseUrl, JoinsObjectNamesOntoSourceFolders) {
    const auto source = parse_url("https://cdn.example.com/zelvora/corvel/");
    ASSERT_TRUE(source.ok());
    const auto object = parse_url("objects/" + kDigest, *source);
    ASSERT_TRUE(object.ok());
    EXPECT_EQ(object->href(), "https://cdn.example.com/zelvora/corvel/objects/" + kDigest);
}

// error() must equal each message exactly, so changing a message text changes this test.
TEST(ParseUrl, ReportsWhatWentWrong) {
    const struct {
        std::string_view input;
        std::string_view error;
    } cases[] = {
        {"objects/x", "relative URL without a base"},
        {"https://a:65536/", "invalid port number"},
        {"https://a:1x/", "invalid port number"},
        {"https://1.2.3.4.5/", "invalid IPv4 address"},
        {"https://[1::2::3]/", "invalid IPv6 address"},
        {"https:///", "empty host"},
        {"https://user@/", "empty host"},
        {"https://a b/", "invalid domain character"},
        {"https://a\u200d.com/", "invalid international domain name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        const auto url = parse_url(c.input);
        ASSERT_FALSE(url.ok());
        EXPECT_EQ(url.error(), c.error);
    }
}

// Whatever parse_url accepts must serialize to bytes below 0x80, so no ill-formed byte reaches the
// href unescaped. Rejection is also allowed.
TEST(ParseUrl, SurvivesIllFormedUtf8) {
    const std::string inputs[] = {"https://a/\xFF\xC3", "https://\xC3(/", "https://a/?\x80#\xE2\x82", "sc://\xF0/",
                                  "https://%C3(/"};
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        SCOPED_TRACE(i);
        const auto& input = inputs[i];
        const auto url = parse_url(input);
        if (url.ok()) {
            const auto href = url->href();
            EXPECT_TRUE(std::all_of(href.begin(), href.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
            })) << href;
        }
    }
    // A lone 0xFF in a path is kept as one percent-encoded byte rather than replaced.
    EXPECT_EQ(parse_url("https://a/\xFF")->path, "/%FF");
    // In a host, the same kind of broken sequence is an error.
    EXPECT_FALSE(parse_url("https://\xC3(/").ok());
}

// The first conversion's buffer holds the ASCII form of Cyrillic hosts, down to labels of one
// letter, so they are converted once and never measured first.
TEST(DomainToAscii, CyrillicHostsFitTheFirstBuffer) {
    const std::string de = "\xD0\xB4", ZHE = "\xD0\x96";  // "д", "Ж"
    // Joins count copies of the label, each followed by ".", then the last label; for example,
    // labels(de, 2, "com") gives two one-letter labels and then "com".
    auto labels = [](const std::string& label, int count, std::string_view tld) {
        std::string out;
        for (int i = 0; i < count; ++i) out += label + ".";
        return out + std::string(tld);
    };
    // Runs from one bare label up to 2730 one-letter labels, plus a two-letter last label, mixed
    // ASCII and Cyrillic labels, and longer words.
    const std::string hosts[] = {
        de,
        labels(de, 1, "com"),
        labels(de, 2730, "com"),
        labels(de, 100, de),
        labels(ZHE, 100, "ru"),
        labels("a" + de, 100, "com"),
        labels("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4", 10, "\xD1\x80\xD1\x84"),  // "приклад", "рф"
    };
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host.substr(0, 40));
        auto ascii = url_detail::domain_to_ascii(host);
        ASSERT_TRUE(ascii) << ascii.error();
        // first_ascii_capacity takes the host's UTF-8 byte length; each "д" is two bytes, so
        // labels(de, 1, "com") is 2 + 1 + 3 = 6 bytes in.
        EXPECT_LE(ascii->size(), url_detail::first_ascii_capacity(host.size()));
        // rfind from position 0 can match only at the start, so this checks that the first label
        // became Punycode.
        EXPECT_EQ(ascii->rfind("xn--", 0), 0u);
    }
}

}  // namespace
}  // namespace zelvora
