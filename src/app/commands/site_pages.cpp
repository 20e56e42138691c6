/*
 * Scans SITE_PAGES for an exact section match and appends its path to the origin; an unknown
 * section gives nothing.
 */
#include "app/commands/site_pages.hpp"

namespace zelvora {

std::optional<std::string> site_page_url(std::string_view origin, std::string_view section) {
    for (const SitePage& page : SITE_PAGES) {
        if (page.section == section) {
            std::string url(origin);
            url += page.path;
            return url;
        }
    }
    return std::nullopt;
}

}  // namespace zelvora
