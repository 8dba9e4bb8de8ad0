#pragma once

#include <cstdint>

namespace vdx {

/// Rounds a computed value to a whole number, halves to the even neighbour (2.5 gives 2,
/// 3.5 gives 4, -2.5 gives -2). NaN gives 0; values beyond the 64-bit range saturate.
int64_t roundHalfEven(double value);

} // namespace vdx
