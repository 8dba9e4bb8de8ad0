#pragma once

#include "byte_count.h"
#include "tables/address.h"
#include "tables/datetime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vdx {

/// Pattern of the traffic table's calculated Date field: time, two spaces, date.
inline constexpr std::string_view kLogDatePattern = "hh:nn:ss  dd mmm yyyy";
/// Patterns of the traffic table's Time field for a single-day and a longer period.
inline constexpr std::string_view kLogDayTimePattern = "hh:nn:ss";
inline constexpr std::string_view kLogPeriodTimePattern = "hh:nn:ss dd.mm";
/// Pattern of the HTTP table's Time field.
inline constexpr std::string_view kHttpTimePattern = "dd/mm/yyyy hh:nn:ss";

/// A size cell (received, sent, sum): empty for an empty field or 0, else formatByteCount.
std::string sizeCellText(std::optional<int64_t> bytes, SizeUnit unit);

/// A port cell: empty for an empty field, else formatPort (65535 shows "client").
std::string portCellText(std::optional<Port> port);

/// A record count cell: the integer grouped in threes; empty for an empty field or 0.
std::string countCellText(std::optional<int64_t> count);

/// A cell without a rule of its own: the plain decimal integer, empty for an empty field.
std::string integerCellText(std::optional<int64_t> value);

/// The traffic table's Date cell: the record time by kLogDatePattern.
std::string logDateCellText(DateTime time);

} // namespace vdx
