#pragma once
// Opening an address in the user's default browser.

#include "common/result/result.hpp"

#include <string_view>

namespace zelvora {

class BrowserOpener {
public:
    virtual ~BrowserOpener() = default;
    // Returns once the address has been handed to the browser; the error is the system's text.
    virtual Status<> open(std::string_view url) = 0;
};

}  // namespace zelvora
