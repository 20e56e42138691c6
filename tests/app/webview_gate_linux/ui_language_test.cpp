// The interface language from the desktop's most preferred locale name.

#include "app/webview_gate_linux/ui_language.hpp"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// A name gets the uk or ru id when its language part is exactly that two-letter code, in any
// letter case, followed by nothing, '_', '.' or '@'. So ukr, rus_RU and a lone u fall to 0x0409,
// as do C, POSIX and the empty name.
TEST(UiLanguageTest, UkrainianAndRussianLocalesAreKnownEveryOtherIsEnglish) {
    const struct {
        const char* name;
        std::uint16_t id;
    } cases[] = {
        {"uk_UA.UTF-8", 0x0422}, {"uk_UA", 0x0422}, {"uk", 0x0422},       {"UK_ua.utf8", 0x0422},
        {"ru_RU.UTF-8", 0x0419}, {"ru_UA", 0x0419}, {"ru@latin", 0x0419}, {"ru.KOI8-R", 0x0419},
        {"de_DE.UTF-8", 0x0409}, {"en_GB", 0x0409}, {"C", 0x0409},        {"POSIX", 0x0409},
        {"C.UTF-8", 0x0409},     {"", 0x0409},      {"ukr", 0x0409},      {"rus_RU", 0x0409},
        {"u", 0x0409},
    };
    for (const auto& test : cases) {
        // Streaming the name shows which case failed.
        EXPECT_EQ(language_id_from_locale_name(test.name), test.id) << test.name;
    }
}

}  // namespace
}  // namespace zelvora
