#pragma once

#include <cstdint>

namespace vdx {

/// How the time-of-day window narrows the view: records strictly inside it, or strictly outside.
enum class WindowMode : uint8_t {
    Inside,  ///< records between begin and end
    Outside, ///< records before begin or after end
};

} // namespace vdx
