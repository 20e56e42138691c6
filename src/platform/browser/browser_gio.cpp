/*
 * Hands the address to GIO's default handler for its scheme, with no launch context, and turns a
 * failure into the system's error text.
 */
#include "platform/browser/browser_gio.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace zelvora {

Status<> GioBrowserOpener::open(std::string_view url) {
    const std::string address(url);
    GError* raw_error = nullptr;
    if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &raw_error)) return done;
    const std::unique_ptr<GError, decltype(&g_error_free)> error(raw_error, &g_error_free);
    // A failure that sets no GError still needs a message, so the address is named; the unique_ptr
    // frees the GError on both return paths.
    if (!error) return fail(std::string("could not open ") + address);
    return fail(std::string(error->message));
}

}  // namespace zelvora
