#include "rounding.h"

#include <cmath>
#include <limits>

namespace vdx {

int64_t roundHalfEven(double value) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(value)) return 0;
    if (value >= kTwoTo63) return std::numeric_limits<int64_t>::max();
    if (value < -kTwoTo63) return std::numeric_limits<int64_t>::min();
    // Not std::nearbyint: that follows the floating-point environment's rounding mode.
    double rounded = std::round(value);
    if (std::fabs(value - rounded) == 0.5) rounded = 2.0 * std::round(value / 2.0);
    return static_cast<int64_t>(rounded);
}

} // namespace vdx
