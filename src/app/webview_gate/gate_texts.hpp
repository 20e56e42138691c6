#pragma once
// The words of the web-view runtime gate: the first-launch dialog in Ukrainian, Russian and
// English, its fallback question, the bilingual final warning and the installer's error texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

enum class GateLanguage { Ukrainian, Russian, English };

// The dialog's language from a Windows language identifier: its primary language (the low
// 10 bits) 0x22 is Ukrainian, 0x19 Russian, anything else English.
GateLanguage gate_language(std::uint16_t language_id);

struct GateDialogTexts {
    std::string_view title_suffix;
    std::string_view main_instruction;
    std::string_view content;
    std::string_view install_caption;
    std::string_view install_note;
    std::string_view later_caption;
    std::string_view later_note;
    std::string_view footer;
};

const GateDialogTexts& gate_dialog_texts(GateLanguage language);

// The product caption, " — ", then the language's title suffix.
std::string gate_dialog_title(GateLanguage language);

// A command link's text: its caption line, a line feed, its note line.
std::string command_link_text(std::string_view caption, std::string_view note);

// Asked in a message box when the dialog cannot be shown: the dialog's content, an empty
// line, then the question in Ukrainian and English.
std::string gate_fallback_question(GateLanguage language);

// The bilingual warning after the runtime stayed missing; with an error, an empty line and
// the error's text follow.
std::string gate_final_warning(std::optional<std::string_view> error);

// "exit code: " and the code: in decimal, or "0x" and lower-case hexadecimal when the top bit
// of the 32-bit code is set (as NTSTATUS-style crash codes are written).
std::string exit_code_text(std::uint32_t code);

// The error kept when the bootstrapper ends with a code other than 0.
std::string bootstrapper_exit_error(std::uint32_t code);

}  // namespace zelvora
