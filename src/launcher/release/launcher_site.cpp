/*
 * Builds the program's release trust from values fixed at build time.
 */
#include "launcher/release/launcher_site.hpp"

#include "build_config.hpp"

namespace zelvora {

ReleaseTrust built_in_release_trust() {
    return {build::RELEASE_SIGNING_KEY, build::RELEASE_SIGNATURE_CONTEXT, build::LAUNCHER_VERSION};
}

}  // namespace zelvora
