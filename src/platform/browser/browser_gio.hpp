#pragma once
// The browser opener on GIO: the desktop's default handler for the address's scheme.

#include "platform/browser/browser.hpp"

namespace zelvora {

class GioBrowserOpener final : public BrowserOpener {
public:
    Status<> open(std::string_view url) override;
};

}  // namespace zelvora
