#include "common/text/text_case.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/utypes.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace zelvora {

bool is_all_ascii(std::string_view text) {
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::size_t at = 0;
    std::uint64_t any = 0;
    for (; at + sizeof any <= text.size(); at += sizeof any) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        any |= word;
    }
    for (; at < text.size(); ++at) any |= static_cast<unsigned char>(text[at]);
    return (any & kHighs) == 0;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

std::string unicode_lower(std::string_view utf8) {
    if (is_all_ascii(utf8) || utf8.size() > static_cast<std::size_t>(INT32_MAX)) return ascii_lower(utf8);
    std::string out;
    out.reserve(utf8.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // "" is ICU's root locale: no Turkish or Lithuanian special casing, whatever the
    // process locale says.
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink, nullptr,
                              status);
    // Only an allocation failure can land here; the byte-wise fold is still a fold that
    // keeps equal names equal in the common ASCII part.
    if (U_FAILURE(status)) return ascii_lower(utf8);
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool ends_with_ascii_ci(std::string_view text, std::string_view lower_suffix) {
    return text.size() >= lower_suffix.size() &&
           ascii_iequals(text.substr(text.size() - lower_suffix.size()), lower_suffix);
}

bool starts_with_ascii_ci(std::string_view text, std::string_view lower_prefix) {
    return text.size() >= lower_prefix.size() && ascii_iequals(text.substr(0, lower_prefix.size()), lower_prefix);
}

}  // namespace zelvora
