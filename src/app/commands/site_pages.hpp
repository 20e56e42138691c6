#pragma once
// The site sections that open_site knows, and their paths below the site's origin. The page
// names a section only; every address opened is built from our origin and this table.

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

struct SitePage {
    std::string_view section;
    std::string_view path;
};

inline constexpr SitePage SITE_PAGES[] = {
    {"home", "/"},
    {"server", "/guides/server"},
    {"news", "/dashboard/news"},
    {"market", "/exchange"},
    {"support", "/dashboard/support"},
    {"account", "/dashboard"},
    {"register", "/register"},
    {"files", "/files"},
};

// The address of `section` (compared exactly, letter case included) below `origin`, or nothing.
std::optional<std::string> site_page_url(std::string_view origin, std::string_view section);

}  // namespace zelvora
