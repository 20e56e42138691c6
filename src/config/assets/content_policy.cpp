/*
 * Rewrites a policy one directive at a time. The text is cut at each ';', and each piece's name is
 * its first run of non-space characters. Hash sources are spliced in only after a script-src or
 * style-src value, so every separator and space is copied through unchanged.
 */
#include "config/assets/content_policy.hpp"

#include <vector>

namespace zelvora {
namespace {

bool is_policy_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Directive names compare without regard to ASCII case.
bool names_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string policy_with_hashes(std::string_view policy, const PolicyHashes& hashes) {
    std::string served;
    served.reserve(policy.size() + 64 * (hashes.scripts.size() + hashes.styles.size()));

    std::size_t start = 0;
    // The bound includes policy.size() so that a piece after the last ';' is still visited, even
    // an empty one. The loop ends by the break once no ';' remains, so "" gives "".
    while (start <= policy.size()) {
        const std::size_t semicolon = policy.find(';', start);
        const std::size_t end = semicolon == std::string_view::npos ? policy.size() : semicolon;
        const std::string_view directive = policy.substr(start, end - start);

        std::size_t name_begin = 0;
        while (name_begin < directive.size() && is_policy_space(directive[name_begin])) ++name_begin;
        std::size_t name_end = name_begin;
        while (name_end < directive.size() && !is_policy_space(directive[name_end])) ++name_end;
        std::size_t value_end = directive.size();
        while (value_end > name_end && is_policy_space(directive[value_end - 1])) --value_end;
        const std::string_view name = directive.substr(name_begin, name_end - name_begin);

        const std::vector<std::string_view>* extra = nullptr;
        // Both tests run on each piece, so a name repeated in the policy gets the hashes each
        // time.
        if (names_equal(name, "script-src")) extra = &hashes.scripts;
        if (names_equal(name, "style-src")) extra = &hashes.styles;

        served.append(directive.substr(0, value_end));
        if (extra != nullptr) {
            for (std::string_view source : *extra) {
                served.push_back(' ');
                served.append(source);
            }
        }
        served.append(directive.substr(value_end));

        if (semicolon == std::string_view::npos) break;
        served.push_back(';');
        start = semicolon + 1;
    }
    return served;
}

}  // namespace zelvora
