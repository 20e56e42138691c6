/*
 * Chooses the gate's language from a Windows language identifier and builds the gate's texts from
 * three fixed tables and some bilingual constants. gate_language masks the identifier to its
 * primary language, and gate_dialog_texts maps the enum to a table. The title, command link,
 * fallback question and final warning are built by joining pieces with line feeds. exit_code_text
 * formats a code with std::to_chars.
 */
#include "app/webview_gate/gate_texts.hpp"

#include "app/webview_gate/gate_constants.hpp"

#include <array>
#include <charconv>

namespace zelvora {
namespace {

// Keeps the low 10 bits of the identifier, which hold the primary language.
constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr std::uint16_t kPrimaryUkrainian = 0x22;
constexpr std::uint16_t kPrimaryRussian = 0x19;

// The entries follow GateDialogTexts' field order: title suffix, main instruction, content,
// install caption and note, later caption and note, then the footer.
constexpr GateDialogTexts kUkrainian{
    "Перший запуск",
    "Брама до Адену ще зачинена",
    "Вартовий шукає ключ під назвою WebView2. Це компонент Microsoft, який відкриває вікно лаунчера.",
    "Встановити WebView2",
    "Після встановлення лаунчер відкриється автоматично.",
    "Зайти пізніше",
    "Зараз лаунчер закриється.",
    "WebView2 встановлюється один раз. Потрібен інтернет.",
};

constexpr GateDialogTexts kRussian{
    "Первый запуск",
    "Ворота Адена пока закрыты",
    "Страж ищет ключ под названием WebView2. Этот компонент Microsoft открывает окно лаунчера.",
    "Установить WebView2",
    "После установки лаунчер откроется автоматически.",
    "Зайти позже",
    "Сейчас лаунчер закроется.",
    "WebView2 устанавливается один раз. Нужен интернет.",
};

constexpr GateDialogTexts kEnglish{
    "First launch",
    "Aden\u2019s gate is still locked",
    "The gatekeeper is looking for a key called WebView2. It\u2019s the Microsoft component that opens "
    "the launcher window.",
    "Install WebView2",
    "The launcher will open after installation.",
    "Come back later",
    "Close the launcher for now.",
    "WebView2 is a one-time installation and needs an internet connection.",
};

// Added after the dialog's content in every language, so this question always appears in both of
// its languages.
constexpr std::string_view kFallbackQuestion = "Встановити WebView2? / Install WebView2?";

constexpr std::string_view kFinalWarningUkrainian =
    "WebView2 недоступний. Перевірте інтернет або встановіть WebView2 вручну, а потім знову відкрийте "
    "лаунчер. Відкрити сторінку Microsoft?";
constexpr std::string_view kFinalWarningEnglish =
    "WebView2 is unavailable. Check your connection or install WebView2 manually and reopen the launcher. "
    "Open the Microsoft download page?";

// Put before the exit-code text when the bootstrapper ends with a nonzero code.
constexpr std::string_view kBootstrapperErrorPrefix = "Microsoft WebView2 Setup: ";

}  // namespace

GateLanguage gate_language(std::uint16_t language_id) {
    // Example: 0x0422 masks to 0x22, which is Ukrainian. 0x0419 masks to 0x19, which is Russian.
    // 0x0409 masks to 0x09, which falls to English.
    switch (language_id & kPrimaryLanguageMask) {
        case kPrimaryUkrainian: return GateLanguage::Ukrainian;
        case kPrimaryRussian: return GateLanguage::Russian;
        default: return GateLanguage::English;
    }
}

const GateDialogTexts& gate_dialog_texts(GateLanguage language) {
    switch (language) {
        case GateLanguage::Ukrainian: return kUkrainian;
        case GateLanguage::Russian: return kRussian;
        // English breaks out of the switch, so the return after it also covers any value outside
        // the enum.
        case GateLanguage::English: break;
    }
    return kEnglish;
}

std::string gate_dialog_title(GateLanguage language) {
    std::string title(kProductCaption);
    title.append(" \u2014 ").append(gate_dialog_texts(language).title_suffix);
    return title;
}

std::string command_link_text(std::string_view caption, std::string_view note) {
    std::string text(caption);
    text.append("\n").append(note);
    return text;
}

std::string gate_fallback_question(GateLanguage language) {
    std::string text(gate_dialog_texts(language).content);
    text.append("\n\n").append(kFallbackQuestion);
    return text;
}

std::string gate_final_warning(std::optional<std::string_view> error) {
    std::string text(kFinalWarningUkrainian);
    text.append("\n\n").append(kFinalWarningEnglish);
    // With no error nothing is added. An empty error string still adds the blank line.
    if (error) text.append("\n\n").append(*error);
    return text;
}

std::string exit_code_text(std::uint32_t code) {
    const bool high_bit = (code & 0x8000'0000u) != 0;
    // Sixteen characters is more than enough: a 32-bit value needs at most 10 decimal or 8
    // hexadecimal digits. Because of that, to_chars cannot run out of room, and written.ptr marks
    // the end of the digits.
    std::array<char, 16> digits{};
    // to_chars writes lower-case hexadecimal. Example: 0x8000000A gives "exit code: 0x8000000a",
    // and 1 gives "exit code: 1".
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), code, high_bit ? 16 : 10);
    std::string text = high_bit ? "exit code: 0x" : "exit code: ";
    text.append(digits.data(), written.ptr);
    return text;
}

std::string bootstrapper_exit_error(std::uint32_t code) {
    // Example: code 1 gives the prefix followed by "exit code: 1".
    return std::string(kBootstrapperErrorPrefix) + exit_code_text(code);
}

}  // namespace zelvora
