#pragma once

#include <string>

namespace vdx {

/// The unit in which byte counts are shown; the values are those of the setting that stores it.
enum class SizeUnit { None = -1, Bytes = 0, KiloBytes = 1, MegaBytes = 2 };

/// The unit for a stored setting or a radio-group index; anything unknown means no unit.
SizeUnit sizeUnitFromIndex(int index);

/// A byte count in the given unit: "%12.0n" of the count, "%12.0n kb" of count / 1024 or
/// "%12.3n Mb" of count / 1048576 (see formatValues); empty text for SizeUnit::None.
std::string formatByteCount(double bytes, SizeUnit unit);

/// Appends what formatByteCount returns; for cells that are formatted at every paint.
void appendByteCount(std::string& out, double bytes, SizeUnit unit);

} // namespace vdx
