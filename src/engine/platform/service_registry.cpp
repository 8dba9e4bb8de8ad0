/*
 * Gives the configuration lookup a constant empty answer on this platform.
 */
#include "service_registry.h"

namespace vdx {

std::optional<std::string> findServiceConfiguration() {
    return std::nullopt;
}

} // namespace vdx
