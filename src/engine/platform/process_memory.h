#pragma once

#include <cstdint>
#include <optional>

namespace vdx {

/// The resident (working-set) size of this process in bytes, or nothing when the system does
/// not tell.
std::optional<uint64_t> residentMemoryBytes();

} // namespace vdx
