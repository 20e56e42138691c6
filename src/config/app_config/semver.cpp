/*
 * Parses, compares and prints semantic versions. parse_semver cuts off build metadata at the first
 * '+', then the pre-release at the first '-' of what remains, and checks that exactly three dotted
 * numbers are left. parse_core_number and parse_identifiers validate each piece and quote the bad
 * text in their messages. compare_precedence orders versions by their numbers and then their
 * pre-release identifiers, ignoring build metadata. to_string writes a version back in the same
 * layout.
 */
#include "config/app_config/semver.hpp"

#include <algorithm>
#include <limits>

namespace zelvora {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

bool all_digits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_digit); }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

Result<std::uint64_t> parse_core_number(std::string_view text, const char* what) {
    if (text.empty()) return fail(std::string("empty ") + what + " version number");
    if (!all_digits(text)) {
        return fail(std::string("invalid character in ") + what + " version number " + quoted(text));
    }
    // A lone "0" is allowed; "01" is not.
    if (text.size() > 1 && text.front() == '0') {
        return fail(std::string("leading zero in ") + what + " version number " + quoted(text));
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checks that value*10 + digit still fits before computing it, so "18446744073709551616"
        // fails instead of wrapping.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return fail(std::string(what) + " version number " + quoted(text) + " is too large");
        }
        value = value * 10 + digit;
    }
    return value;
}

// Splits a dot-separated identifier list; numeric identifiers of a pre-release may not have
// leading zeros, build identifiers may.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, const char* what,
                                                   bool numeric_without_leading_zero) {
    std::vector<std::string> identifiers;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty list, a leading or trailing dot, or two dots in a row each produce an empty
        // part here.
        if (part.empty()) return fail(std::string("empty identifier in ") + what);
        if (!std::all_of(part.begin(), part.end(), is_identifier_char)) {
            return fail(std::string("invalid character in ") + what + " identifier " + quoted(part));
        }
        // Only all-digit identifiers are checked, so "0a" passes in a pre-release while "01"
        // fails.
        if (numeric_without_leading_zero && all_digits(part) && part.size() > 1 && part.front() == '0') {
            return fail(std::string("leading zero in ") + what + " identifier " + quoted(part));
        }
        identifiers.emplace_back(part);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return identifiers;
}

// Numeric identifiers carry no leading zeros, so a longer one is larger; equal lengths
// compare as text. No size limit applies.
std::weak_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        // Numbers of different length order by length, so "9" ranks below "10"; numbers of equal
        // length compare digit by digit.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // A numeric identifier ranks below any alphanumeric one, so "1" ranks below "alpha".
    if (a_numeric != b_numeric) return a_numeric ? std::weak_ordering::less : std::weak_ordering::greater;
    // Upper case sorts first, so "Beta" ranks below "alpha".
    return a.compare(b) <=> 0;  // ASCII order
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
    if (text.empty()) return fail("empty version text");

    std::string_view rest = text;
    SemVer version;

    // Splitting at '+' first keeps a hyphen in build metadata out of the pre-release: "1.2.3+b-1"
    // has no pre-release.
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        auto build = parse_identifiers(rest.substr(plus + 1), "build metadata", false);
        if (!build) return fail(std::move(build).error());
        version.build = std::move(build).value();
        rest = rest.substr(0, plus);
    }
    // Only the first '-' splits, so "1.0.0-alpha-1" has the single pre-release identifier
    // "alpha-1".
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        auto pre = parse_identifiers(rest.substr(dash + 1), "pre-release", true);
        if (!pre) return fail(std::move(pre).error());
        version.pre_release = std::move(pre).value();
        rest = rest.substr(0, dash);
    }

    const std::size_t first_dot = rest.find('.');
    if (first_dot == std::string_view::npos) return fail("missing minor version number in " + quoted(text));
    const std::size_t second_dot = rest.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos) return fail("missing patch version number in " + quoted(text));
    if (rest.find('.', second_dot + 1) != std::string_view::npos) {
        return fail("more than three version numbers in " + quoted(text));
    }

    auto major = parse_core_number(rest.substr(0, first_dot), "major");
    if (!major) return fail(std::move(major).error());
    auto minor = parse_core_number(rest.substr(first_dot + 1, second_dot - first_dot - 1), "minor");
    if (!minor) return fail(std::move(minor).error());
    auto patch = parse_core_number(rest.substr(second_dot + 1), "patch");
    if (!patch) return fail(std::move(patch).error());

    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

// Build metadata plays no part, so 1.0.0+a and 1.0.0+b are equivalent, which is why the result is
// a weak ordering.
std::weak_ordering compare_precedence(const SemVer& a, const SemVer& b) {
    if (auto order = a.major <=> b.major; order != 0) return order;
    if (auto order = a.minor <=> b.minor; order != 0) return order;
    if (auto order = a.patch <=> b.patch; order != 0) return order;

    // A release ranks above any of its pre-releases.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        // true compares above false, so the side without a pre-release ranks higher: 1.0.0 is
        // above 1.0.0-rc.1, and two releases compare equal.
        return a.pre_release.empty() <=> b.pre_release.empty();
    }
    const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto order = compare_identifier(a.pre_release[i], b.pre_release[i]); order != 0) return order;
    }
    // When all shared identifiers match, the longer list ranks higher: alpha ranks below alpha.1.
    return a.pre_release.size() <=> b.pre_release.size();
}

std::string to_string(const SemVer& version) {
    std::string text =
        std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
    // Each non-empty list gets its lead character before the first identifier and dots between the
    // rest. Pre-release rc, 1 with build b, 5 gives "1.2.3-rc.1+b.5", and an empty list adds
    // nothing.
    auto append_list = [&text](char lead, const std::vector<std::string>& identifiers) {
        for (std::size_t i = 0; i < identifiers.size(); ++i) {
            text += i == 0 ? lead : '.';
            text += identifiers[i];
        }
    };
    append_list('-', version.pre_release);
    append_list('+', version.build);
    return text;
}

}  // namespace zelvora
