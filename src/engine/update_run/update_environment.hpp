#pragma once
// What an update run needs of the world besides the check it carries out: where the site is and
// how to reach it, a clock for the progress cadence and the speed, and, in tests, file faults.

#include "engine/catalogue/site_settings.hpp"
#include "platform/files/file_faults.hpp"

#include <chrono>
#include <functional>

namespace zelvora {

struct UpdateEnvironment {
    SiteSettings site = default_site_settings();
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    const FileFaults* faults = nullptr;
};

}  // namespace zelvora
