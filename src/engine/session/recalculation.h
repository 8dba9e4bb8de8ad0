#pragma once

#include "report/chart_series.h"
#include "report/cost.h"
#include "report/periods.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vdx {

class Feedback;
class Workspace;

/// The view state a recalculation reads, passed in plain form.
struct RecalcInputs {
    /// Whether any view criterion is on: the traffic table's row filter is switched to this.
    bool viewFilterOn = false;
    /// The view's day filter, a whole date; 0 when none is set.
    int64_t day = 0;
    /// The time-of-day window, for the report snapshot.
    TimeWindow window;
    /// Bytes in one megabyte of the price list (setting OneMb).
    int64_t byteUnit = kDefaultByteUnit;
};

struct RecalcResult {
    /// False when the traffic table was closed: nothing was done and nothing is to be shown.
    bool ran = false;
    size_t recordCount = 0;
    /// The records walked as a plain decimal integer without separators ("12345").
    std::string recordCountText;
    double elapsedMs = 0;
    /// "nn:ss,zzz".
    std::string elapsedText;
    /// kRecalcDone once the recalculation ran.
    std::string statusText;
    /// The time-of-day window and its words for the clipboard report.
    ReportWindow reportWindow;
    /// Total cost text and the messages of refused chart points.
    ChartBuild chart;
};

inline constexpr std::string_view kRecalcDone = "Пересчет данных выполнен!";

/// Rebuilds the summaries, totals, chart and cost from the records the traffic table's row filter
/// accepts, without reading the logs again. Records are walked in the table's current order (the
/// day count of the summaries counts changes of day in that order); the chart sums them in order
/// of time, and the traffic table is left sorted by Time at its first row. The chart is reset
/// first; the period is that of the last analysis run (ws.state).
RecalcResult recalculate(Workspace& ws, ChartSeries& chart, const RecalcInputs& inputs, Feedback& feedback);

/// The currency text of the current filter set; empty when there is none and for a set made for
/// one file chosen by hand.
std::string currentCurrency(const RecordTable& filters);

} // namespace vdx
