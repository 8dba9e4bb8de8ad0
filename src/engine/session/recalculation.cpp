#include "recalculation.h"

#include "platform/feedback.h"
#include "present/datetime_format.h"
#include "report/accumulator.h"
#include "report/summary.h"
#include "tables/schemas.h"
#include "workspace.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <span>
#include <vector>

namespace vdx {

std::string currentCurrency(const RecordTable& filters) {
    if (!filters.isOpen() || !filters.hasCurrent()) return {};
    // A set made for one file chosen by hand stores "0" where a currency would be: it has none.
    if (isSingleFileSet(filters.asText(FilterField::Name), filters.asText(FilterField::Path),
                        filters.asText(FilterField::Mask)))
        return {};
    return filters.asText(FilterField::Curr);
}

namespace {

// The fields a recalculation reads, for a block of rows at a time. In a table ordered by another
// column the rows lie scattered in memory; reading one column of the whole block at a time lets
// those reads overlap instead of waiting for each other.
struct RecordBlock {
    static constexpr size_t kSize = 1024;

    /// Reads up to kSize of the rows; returns how many.
    size_t read(const RecordTable& log, std::span<const RowId> rows) {
        const size_t n = std::min(kSize, rows.size());
        const TableColumns& columns = log.columns();
        columns.gatherReals(LogField::Time, rows.data(), n, time.data());
        columns.gatherInts(LogField::Src_IP, rows.data(), n, source.data());
        columns.gatherInts(LogField::Dst_IP, rows.data(), n, destination.data());
        columns.gatherInts(LogField::Recv, rows.data(), n, received.data());
        columns.gatherInts(LogField::Send, rows.data(), n, sent.data());
        return n;
    }

    std::array<DateTime, kSize> time;
    std::array<int64_t, kSize> source;
    std::array<int64_t, kSize> destination;
    std::array<int64_t, kSize> received;
    std::array<int64_t, kSize> sent;
};

} // namespace

RecalcResult recalculate(Workspace& ws, ChartSeries& chart, const RecalcInputs& inputs, Feedback& feedback) {
    const auto started = std::chrono::steady_clock::now();
    RecalcResult result;
    RecordTable& log = ws.mLog;
    if (!log.isOpen()) return result;
    result.ran = true;

    log.setRowFilter(inputs.viewFilterOn);
    resetSummaries(ws.mSrc, ws.mDst, ws.accumulator, ws.totals);
    chart.reset();
    ws.accumulator.prepare();
    DisplaySuspension suspension(ws.tables());

    const CostModel cost = CostModel::forCurrentFilterSet(ws.mFilter, ws.mPrice);
    ChartRequest request;
    request.firstDay = ws.state.firstDay;
    request.lastDay = ws.state.lastDay;
    request.day = inputs.day;
    request.cost = &cost;
    request.byteUnit = inputs.byteUnit;
    request.currency = currentCurrency(ws.mFilter);
    // The chart needs the records in order of time. While the walk finds them so, it feeds the
    // chart as it goes; a record out of time order stops that, and the chart is built in a second
    // walk once the table is sorted by Time.
    ChartSeriesBuilder series(chart, request);
    bool inTimeOrder = true;
    DateTime previous = -std::numeric_limits<double>::infinity();

    Accumulator& acc = ws.accumulator;
    const std::vector<RowId> rows = log.visibleRows();
    RecordBlock block;
    for (size_t from = 0; from < rows.size(); from += RecordBlock::kSize) {
        const size_t n = block.read(log, std::span(rows).subspan(from));
        for (size_t i = 0; i < n; ++i) {
            const DateTime time = block.time[i];
            const auto received = static_cast<double>(block.received[i]);
            const auto sent = static_cast<double>(block.sent[i]);
            const auto day = static_cast<DateTime>(wholeDays(time));
            acc.add(Address(block.source[i]), Side::Source, day, received, sent);
            feedback.pump();
            acc.add(Address(block.destination[i]), Side::Destination, day, received, sent);
            if (inTimeOrder) {
                if (time < previous) {
                    inTimeOrder = false;
                } else {
                    series.add(time, block.received[i], block.sent[i]);
                    previous = time;
                }
            }
        }
    }
    result.recordCount = rows.size();

    buildSummaryReport(acc, ws.mSrc, ws.mDst, ws.totals, feedback);
    result.recordCountText = std::to_string(result.recordCount);
    result.reportWindow = captureWindowForReport(inputs.window);
    for (RecordTable* t : {&ws.mDst, &ws.mSrc})
        if (t->isOpen()) t->moveFirst();

    feedback.showStatus(kChartBuildStatus);
    if (log.sortField() != LogField::Time || log.sortDescending()) log.sortByField(LogField::Time, false);
    if (inTimeOrder) {
        result.chart = series.finish();
    } else {
        chart.reset();
        result.chart = buildChartSeries(chart, static_cast<const RecordTable&>(log), request);
    }
    log.moveFirst();

    log.setRowFilter(inputs.viewFilterOn);
    log.refreshView();
    suspension.resume();

    const auto elapsed = std::chrono::steady_clock::now() - started;
    result.elapsedMs = std::chrono::duration<double, std::milli>(elapsed).count();
    result.elapsedText = elapsedTimeText(result.elapsedMs);
    result.statusText = std::string(kRecalcDone);
    feedback.showStatus(kRecalcDone);
    return result;
}

} // namespace vdx
