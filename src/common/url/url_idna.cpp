#include "common/url/url_idna.hpp"

#include "common/text/text_case.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <climits>

namespace zelvora::url_detail {
namespace {

// The URL Standard asks for CheckBidi, CheckJoiners and nontransitional processing, with
// UseSTD3ASCIIRules, CheckHyphens and VerifyDnsLength off. ICU always checks hyphens and
// lengths, so those findings are ignored instead.
constexpr uint32_t kIdnaOptions =
    UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
constexpr uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// The converter is immutable once opened and ICU allows concurrent use, so one instance
// serves every thread. It is deliberately never closed: a worker thread may still parse a
// URL while static objects are destroyed at exit. Null when ICU's data cannot be loaded.
const UIDNA* shared_idna() {
    static const UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* opened = uidna_openUTS46(kIdnaOptions, &status);
        if (U_FAILURE(status)) {
            if (opened != nullptr) uidna_close(opened);
            return static_cast<UIDNA*>(nullptr);
        }
        return opened;
    }();
    return idna;
}

bool has_ace_label(std::string_view domain) {
    for (std::size_t start = 0;;) {
        const std::size_t dot = domain.find('.', start);
        if (starts_with_ascii_ci(domain.substr(start), "xn--")) return true;
        if (dot == std::string_view::npos) return false;
        start = dot + 1;
    }
}

bool is_forbidden_domain_code_point(unsigned char c) {
    static constexpr std::string_view kForbidden = " #%/:<>?@[\\]^|";
    return c <= 0x1F || c == 0x7F || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

Result<std::string> uts46_to_ascii(std::string_view domain) {
    const UIDNA* idna = shared_idna();
    if (idna == nullptr || domain.size() > static_cast<std::size_t>((INT32_MAX - 16) / 4))
        return fail("invalid international domain name");
    std::string out(first_ascii_capacity(domain.size()), '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                      out.data(), static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0)
            return fail("invalid international domain name");
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return fail("invalid international domain name");
}

}  // namespace

std::size_t first_ascii_capacity(std::size_t domain_bytes) { return domain_bytes * 4 + 16; }

Result<std::string> domain_to_ascii(std::string_view domain) {
    // An ASCII name without Punycode labels maps to its ASCII lower case under UTS 46 with
    // these options; only the rest needs ICU.
    auto ascii = is_all_ascii(domain) && !has_ace_label(domain) ? Result<std::string>(ascii_lower(domain))
                                                                : uts46_to_ascii(domain);
    if (!ascii) return ascii;
    if (ascii->empty()) return fail(std::string(kEmptyHostText));
    if (std::any_of(ascii->begin(), ascii->end(),
                    [](char c) { return is_forbidden_domain_code_point(static_cast<unsigned char>(c)); }))
        return fail("invalid domain character");
    return ascii;
}

}  // namespace zelvora::url_detail
