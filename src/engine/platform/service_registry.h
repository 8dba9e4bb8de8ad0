#pragma once

#include <optional>
#include <string>

namespace vdx {

/// The filter-set configuration file that the metering service's registry values
/// ("FiltersetFolder" immediately followed by "FiltersetFile") name on this machine. This system
/// keeps no such registry: the answer is always nothing, and the import asks for the file instead.
std::optional<std::string> findServiceConfiguration();

} // namespace vdx
