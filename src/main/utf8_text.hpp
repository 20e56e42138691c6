#pragma once
// UTF-8 checks for text that leaves the program (answers to the page, the remembered folder).

#include <string>
#include <string_view>

namespace zelvora {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// `bytes` with each ill-formed sequence (its longest well-formed-so-far start, or one byte)
// replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace zelvora
