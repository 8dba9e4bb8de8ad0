/*
 * Builds the text of table cells from field values that may be empty, leaving a cell blank for an
 * empty field and, for sizes and counts, also for zero.
 */
#include "field_text.h"

#include "datetime_format.h"
#include "number_format.h"

#include <charconv>

namespace vdx {

std::string sizeCellText(std::optional<int64_t> bytes, SizeUnit unit) {
    if (!bytes || *bytes == 0) return {};
    return formatByteCount(static_cast<double>(*bytes), unit);
}

std::string portCellText(std::optional<Port> port) {
    if (!port) return {};
    return formatPort(*port);
}

std::string countCellText(std::optional<int64_t> count) {
    if (!count || *count == 0) return {};
    std::string out;
    appendGrouped(out, static_cast<double>(*count), 0);
    return out;
}

std::string integerCellText(std::optional<int64_t> value) {
    if (!value) return {};
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, *value);
    // Twenty-four characters fit any int64 with its sign, so the digits always end at result.ptr.
    return std::string(digits, result.ptr);
}

std::string logDateCellText(DateTime time) {
    return formatDateTimeText(kLogDatePattern, time);
}

} // namespace vdx
