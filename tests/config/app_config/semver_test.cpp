/*
 * Tests parse_semver, to_string and compare_precedence. Every accepted version must print back to
 * its exact input text, and every rejected text must come with a non-empty error. Precedence is
 * checked pairwise over an ascending list, and build metadata is shown to count for equality but
 * not for precedence.
 */
#include "config/app_config/semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora {
namespace {

// For text the test expects to be valid: records a failure otherwise and returns a default SemVer
// so the caller keeps running.
SemVer parsed(const std::string& text) {
    auto version = parse_semver(text);
    EXPECT_TRUE(version.ok()) << text << ": " << (version.ok() ? "" : version.error());
    return version.ok() ? version.value() : SemVer{};
}

TEST(SemVerParse, ReadsCoreNumbersPreReleaseAndBuild) {
    struct Case {
        std::string text;
        SemVer expected;
    };
    // Fields in order: major, minor, patch, pre-release identifiers, build identifiers. The last
    // case is the largest 64-bit unsigned value.
    const std::vector<Case> cases = {
        {"0.2.10", {0, 2, 10, {}, {}}},
        {"0.0.0", {0, 0, 0, {}, {}}},
        {"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
        {"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
        {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
        {"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
        {"1.0.0-0a.00a", {1, 0, 0, {"0a", "00a"}, {}}},  // alphanumeric: leading zeros allowed
        {"1.0.0+001", {1, 0, 0, {}, {"001"}}},           // build identifiers may have them too
        {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
        {"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, {}, {"21AF26D3----117B344092BD"}}},
        {"1.2.3----RC-SNAPSHOT.12.9.1--.12+788", {1, 2, 3, {"---RC-SNAPSHOT", "12", "9", "1--", "12"}, {"788"}}},
        {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto version = parse_semver(c.text);
        ASSERT_TRUE(version.ok()) << version.error();
        EXPECT_EQ(version.value(), c.expected);
        EXPECT_EQ(to_string(version.value()), c.text);
    }
}

TEST(SemVerParse, RefusesMalformedText) {
    // Includes one past the 64-bit maximum, so overflow must fail. The NUL case is built with
    // length 6 so the NUL really is part of the text.
    const std::vector<std::string> invalid = {
        "",
        "1",
        "1.2",
        "1.2.3.4",
        "1..3",
        ".1.2.3",
        "01.2.3",
        "1.02.3",
        "1.2.03",
        "00.0.0",
        "v1.2.3",
        " 1.2.3",
        "1.2.3 ",
        "1.2.3\n",
        "-1.2.3",
        "+1.2.3",
        "1.2.-3",
        "1.2.3-",
        "1.2.3+",
        "1.2.3-+",
        "1.2.3-+build",
        "1.2.3-01",
        "1.2.3-alpha.01",
        "1.2.3-alpha..1",
        "1.2.3-alpha.",
        "1.2.3-.alpha",
        "1.2.3-a_b",
        "1.2.3-\xc3\xa4",
        "1.2.3+build..1",
        "1.2.3+a+b",
        "1.2.3+a_b",
        "a.b.c",
        "1.2.x",
        "18446744073709551616.0.0",
        "1.99999999999999999999.0",
        std::string("1.2.3\0", 6),
    };
    for (const std::string& text : invalid) {
        SCOPED_TRACE(text);
        auto version = parse_semver(text);
        EXPECT_FALSE(version.ok());
        if (!version.ok()) {
            EXPECT_FALSE(version.error().empty());
        }
    }
}

// Numeric identifiers rank below alphanumeric ones, so "99999999999999999999" sits below "--".
// Alphanumeric identifiers compare by ASCII, so "A" comes before "alpha". A pre-release ranks
// below its release.
TEST(SemVerPrecedence, FollowsTheStandardOrder) {
    // Each version ranks strictly below every later one.
    const std::vector<std::string> ascending = {
        "0.2.9",
        "0.2.10",
        "0.3.0",
        "0.10.0",
        "1.0.0-0",
        "1.0.0-2",
        "1.0.0-10",
        "1.0.0-99999999999999999999",
        "1.0.0--",
        "1.0.0-A",
        "1.0.0-alpha",
        "1.0.0-alpha.1",
        "1.0.0-alpha.beta",
        "1.0.0-beta",
        "1.0.0-beta.2",
        "1.0.0-beta.11",
        "1.0.0-rc.1",
        "1.0.0",
        "2.0.0",
        "2.1.0",
        "2.1.1",
        "18446744073709551615.0.0",
    };
    // 22 versions: each is compared with itself, then with every later one in both directions,
    // which makes 231 pairs.
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        const SemVer a = parsed(ascending[i]);
        EXPECT_EQ(compare_precedence(a, a), std::weak_ordering::equivalent) << ascending[i];
        for (std::size_t j = i + 1; j < ascending.size(); ++j) {
            SCOPED_TRACE(ascending[i] + " < " + ascending[j]);
            const SemVer b = parsed(ascending[j]);
            EXPECT_EQ(compare_precedence(a, b), std::weak_ordering::less);
            EXPECT_EQ(compare_precedence(b, a), std::weak_ordering::greater);
        }
    }
}

TEST(SemVerPrecedence, IgnoresBuildMetadata) {
    const std::vector<std::pair<std::string, std::string>> same = {
        {"1.0.0+a", "1.0.0+b"},
        {"1.0.0", "1.0.0+20130313144700"},
        {"1.0.0-rc.1+x.7", "1.0.0-rc.1"},
    };
    for (const auto& [left, right] : same) {
        SCOPED_TRACE(left + " ~ " + right);
        const SemVer a = parsed(left);
        const SemVer b = parsed(right);
        EXPECT_EQ(compare_precedence(a, b), std::weak_ordering::equivalent);
        // Equality still compares build identifiers, so these pairs differ even though they rank
        // the same.
        EXPECT_NE(a, b);  // still different versions as written
    }
}

TEST(SemVerPrecedence, NumericPreReleaseLengthDecidesBeforeDigits) {
    // Compared as numbers of any size, not as text ("9" > "10" as text).
    EXPECT_EQ(compare_precedence(parsed("1.0.0-9"), parsed("1.0.0-10")), std::weak_ordering::less);
    // The lengths are equal, so the digits decide, and the last digit puts the first number lower;
    // both values are far beyond 64 bits.
    EXPECT_EQ(compare_precedence(parsed("1.0.0-123456789012345678901234567890"),
                                 parsed("1.0.0-123456789012345678901234567891")),
              std::weak_ordering::less);
}

}  // namespace
}  // namespace zelvora
