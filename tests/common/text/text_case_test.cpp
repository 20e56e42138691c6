#include "common/text/text_case.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>

namespace zelvora {
namespace {

TEST(UnicodeLower, FollowsTheRootLocaleFullMapping) {
    const struct {
        std::string_view input, lower;
    } cases[] = {
        {"", ""},
        {"System/L2.EXE", "system/l2.exe"},
        {"ÄÖÜ/Straße", "äöü/straße"},
        {"ẞ", "ß"},
        {"ПРИКЛАД/Файл.DAT", "приклад/файл.dat"},
        {"ЇЖАК ҐАНОК", "їжак ґанок"},
        {"ΟΔΟΣ", "οδος"},  // final sigma
        {"ΣΑΣ/x", "σας/x"},
        {"ΣΑΣ.txt", "σασ.txt"},  // "." is case-ignorable, so a letter still follows
        {"AΣ", "aς"},
        {"Σ", "σ"},
        {"İ", "i\u0307"},  // dotted capital I keeps its dot as a combining mark
        {"I", "i"},        // never the Turkish dotless i
        {"ǅ", "ǆ"},
        {"Ⅻ", "ⅻ"},
        {"𐐀", "𐐨"},  // outside the BMP
        {"Mixed Тек ΣΤ.x", "mixed тек στ.x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(unicode_lower(c.input), c.lower);
    }
}

TEST(UnicodeLower, IgnoresTheDefaultLocale) {
    // Under a Turkish default locale "I" would become a dotless "ı".
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(unicode_lower("I/İ"), "i/i\u0307");
    icu::Locale::setDefault(previous, status);
}

TEST(UnicodeLower, CopiesIllFormedBytesThrough) {
    // Laid out by hand: byte strings are split where a hex escape must end.
    // clang-format off
    const std::string input = "A\xFF\xC3" "B\xE2\x82";
    // clang-format on
    const std::string lower = unicode_lower(input);
    EXPECT_NE(lower.find('a'), std::string::npos);
    EXPECT_NE(lower.find('\xFF'), std::string::npos);
}

TEST(AsciiCase, FoldsOnlyAToZ) {
    EXPECT_EQ(ascii_lower("AZaz@[`{Ä-İ"), "azaz@[`{Ä-İ");
    EXPECT_TRUE(ascii_iequals("System/L2.exe", "SYSTEM/l2.EXE"));
    EXPECT_FALSE(ascii_iequals("Ä", "ä"));
    EXPECT_FALSE(ascii_iequals("ab", "abc"));
    EXPECT_FALSE(ascii_iequals("@", "`"));  // 0x40 and 0x60 differ by the case bit but are not letters
    EXPECT_TRUE(ends_with_ascii_ci("game.LoG", ".log"));
    EXPECT_FALSE(ends_with_ascii_ci("log", ".log"));
    EXPECT_TRUE(starts_with_ascii_ci("ScreenShots/x", "screenshots/"));
    EXPECT_FALSE(starts_with_ascii_ci("Screen", "screenshots/"));
}

}  // namespace
}  // namespace zelvora
