/*
 * Turns stored unit settings into SizeUnit values and writes byte counts in that unit through the
 * grouped number formatter, twelve characters wide, adding a unit suffix for kilo and mega.
 */
#include "byte_count.h"

#include "number_format.h"

namespace vdx {

namespace {

constexpr int kCountWidth = 12;

} // namespace

// Indices 0 to 2 match the enum values; -1 and anything else, such as 5, fall to None.
SizeUnit sizeUnitFromIndex(int index) {
    switch (index) {
    case 0:
        return SizeUnit::Bytes;
    case 1:
        return SizeUnit::KiloBytes;
    case 2:
        return SizeUnit::MegaBytes;
    default:
        return SizeUnit::None;
    }
}

void appendByteCount(std::string& out, double bytes, SizeUnit unit) {
    // Kilo and mega are binary here whatever megabyte the pricing uses.
    switch (unit) {
    case SizeUnit::Bytes:
        appendGrouped(out, bytes, 0, kCountWidth);
        break;
    case SizeUnit::KiloBytes:
        appendGrouped(out, bytes / 1024.0, 0, kCountWidth);
        out.append(" kb");
        break;
    case SizeUnit::MegaBytes:
        // Megabytes keep three decimals: 1572864 bytes become 1.5 and print with three decimals
        // and the regional decimal separator.
        appendGrouped(out, bytes / 1048576.0, 3, kCountWidth);
        out.append(" Mb");
        break;
    case SizeUnit::None:
        break;
    }
}

std::string formatByteCount(double bytes, SizeUnit unit) {
    std::string out;
    appendByteCount(out, bytes, unit);
    return out;
}

} // namespace vdx
