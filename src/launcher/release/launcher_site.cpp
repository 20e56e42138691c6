#include "launcher/release/launcher_site.hpp"

#include "build_config.hpp"

namespace zelvora {

ReleaseTrust built_in_release_trust() {
    return {build::kReleaseSigningKey, build::kReleaseSignatureContext, build::kLauncherVersion};
}

}  // namespace zelvora
