/*
 * Stores the chart's fixed-capacity arrays of received, sent, start and cost values and fills them
 * from the traffic log. ChartSeriesBuilder chooses ten-minute or per-day mode from the request,
 * sets up the series (divisions, style, caption, auto-scale) and turns its summed slots into
 * points through closeBucket and addPoint. finish pads the remaining slots and saves the scale
 * maximum for the manual slider. The buildChartSeries overloads feed the builder in three ways:
 * from a given row order, from the visible rows using a position and price computed once per
 * distinct time, or after sorting the log by time ascending. The remaining functions map a mouse x
 * position to slots, slider positions and day choices, and format the pointer text and the
 * data-table cells.
 */
#include "chart_series.h"

#include "platform/feedback.h"
#include "present/datetime_format.h"
#include "present/number_format.h"
#include "tables/schemas.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vdx {

// --- point store ---------------------------------------------------------------------------------

void ChartSeries::clearPoints() {
    // Every slot up to capacity is zeroed, not just the used ones, because auto-scale in addPoint
    // scans all kCapacity values and stale ones would raise the maximum.
    m_received.fill(0);
    m_sent.fill(0);
    m_start.fill(0);
    m_cost.fill(0);
    m_count = 0;
}

void ChartSeries::reset() {
    clearPoints();
    // setMaxValue keeps the maximum above the minimum, so 1 becomes min + 1 when the minimum is 1
    // or more.
    setMaxValue(1);
    // The manual scale works from the last build's maximum; a cleared chart has none.
    m_scaleMaximum = 1;
    m_scalePosition = 0;
}

bool ChartSeries::addPoint(int64_t received, int64_t sent, DateTime start, double cost) {
    // Points past the division count are refused, and a refusal text is queued for takeRefusals
    // instead of being written out of range.
    if (m_count >= m_divisions) {
        m_refusals.emplace_back(kRefusalText);
        return false;
    }
    // Values below the minimum are raised to it before scaling and storing.
    received = std::max(received, m_min);
    sent = std::max(sent, m_min);
    if (m_autoScale) {
        // The largest value of both series, all entries and the new pair.
        int64_t largest = std::max(received, sent);
        for (int i = 0; i < kCapacity; ++i)
            largest = std::max({largest, m_received[size_t(i)], m_sent[size_t(i)]});
        if (largest != m_max) setMaxValue(largest);
    } else {
        // Without auto-scale, values above the maximum are clipped to it.
        received = std::min(received, m_max);
        sent = std::min(sent, m_max);
    }
    const auto i = size_t(m_count++);
    m_received[i] = received;
    m_sent[i] = sent;
    m_start[i] = start;
    m_cost[i] = cost;
    return true;
}

std::vector<std::string> ChartSeries::takeRefusals() {
    // Hands over the queued texts and leaves the queue empty for the next build.
    return std::exchange(m_refusals, {});
}

void ChartSeries::setDivisions(int divisions) {
    m_divisions = std::clamp(divisions, kMinDivisions, kCapacity);
}

void ChartSeries::setMinValue(int64_t value) {
    // Keeps min below max. For example, with max 10, a requested min of 15 becomes 9.
    m_min = value < m_max ? value : m_max - 1;
}

void ChartSeries::setMaxValue(int64_t value) {
    m_max = value > m_min ? value : m_min + 1;
}

void ChartSeries::moveScaleSlider(int position) {
    m_scalePosition = std::clamp(position, 0, kScaleSliderMax);
    // Emptiness is judged by the scale maximum of the build, not by the present maximum: a
    // slider at 100 can bring the maximum down to the minimum + 1, and the way back to 0 must
    // still restore the full scale.
    if (m_scaleMaximum - m_min <= 1) return;
    setMaxValue(manualScaleMaximum(m_scaleMaximum, m_scalePosition));
}

int64_t manualScaleMaximum(int64_t scaleMaximum, int position) {
    // Each slider step removes one hundredth of the build maximum in integer steps. For example,
    // 1000 at position 30 gives 1000 - 10*30 = 700. A maximum below 100 gives a step of 0 and does
    // not change.
    return scaleMaximum - (scaleMaximum / 100) * position;
}

// --- building --------------------------------------------------------------------------------------

ChartMode chartModeFor(DateTime firstDay, DateTime lastDay, int64_t day) {
    // Day mode is used only when no single day was chosen and the first day is strictly before the
    // last. Anything else, including equal days, uses the ten-minute mode.
    return day != 0 || !(firstDay < lastDay) ? ChartMode::TenMinute : ChartMode::Day;
}

namespace {

const CostModel& costModelOf(const ChartRequest& request) {
    static const CostModel kNoPrices;
    // A request without a cost model uses a shared default model.
    return request.cost ? *request.cost : kNoPrices;
}

} // namespace

ChartSeriesBuilder::ChartSeriesBuilder(ChartSeries& chart, ChartRequest request)
    : m_chart(chart), m_request(std::move(request)),
      m_mode(chartModeFor(m_request.firstDay, m_request.lastDay, m_request.day)),
      m_divisor(m_mode == ChartMode::Day ? 1024 : 1),
      m_widthMs(m_mode == ChartMode::Day ? kDayMs : kTenMinutesMs), m_cost(costModelOf(m_request)) {
    m_chart.m_mode = m_mode;
    m_chart.m_scalePosition = 0;
    m_chart.m_refusals.clear();
    if (m_mode == ChartMode::TenMinute) {
        m_chart.setDivisions(ChartSeries::kTenMinuteSlots);
        m_chart.setStyle(ChartStyle::Line);
        m_chart.setCaption({});
        // In ten-minute mode the first slot ends one width after time 0. In day mode it ends one
        // day after wholeDays(firstDay), in milliseconds.
        m_bucketEnd = m_widthMs;
    } else {
        // One division per day from the first to the last day inclusive, clamped by setDivisions.
        m_chart.setDivisions(int(wholeDays(m_request.lastDay - m_request.firstDay)) + 1);
        m_chart.setStyle(ChartStyle::Bar);
        m_chart.setCaption("k");
        m_bucketEnd = (wholeDays(m_request.firstDay) + 1) * kDayMs;
    }
    m_chart.setMaxValue(1);
    m_chart.setAutoScale(true);
}

DateTime ChartSeriesBuilder::startOf(int64_t bucket) const {
    // A ten-minute slot's start is a fraction of the day; a day slot's start is a whole day number
    // counted from the first day.
    if (m_mode == ChartMode::TenMinute) return static_cast<double>(bucket) / ChartSeries::kTenMinuteSlots;
    return static_cast<double>(wholeDays(m_request.firstDay) + bucket);
}

// Divides in 128 bits and rounds the quotient half to even. For example, with divisor 1024: 1536
// gives 1 remainder 512, a tie with an odd quotient, so 2; 2560 gives 2 remainder 512, even, so it
// stays 2; -1536 gives -2. Results outside int64 saturate.
int64_t bucketValue(__int128 sum, int64_t divisor) {
    __int128 quotient = sum / divisor; // toward zero
    const __int128 remainder = sum % divisor;
    const __int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
    if (twice > divisor || (twice == divisor && (quotient & 1) != 0)) quotient += sum < 0 ? -1 : 1;
    if (quotient > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (quotient < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(quotient);
}

void ChartSeriesBuilder::closeBucket() {
    m_chart.addPoint(bucketValue(m_received, m_divisor), bucketValue(m_sent, m_divisor), startOf(m_bucket),
                     m_cost.closeBucket());
    // Advancing the index and the end together keeps each following slot exactly one width on from
    // the last.
    ++m_bucket;
    m_bucketEnd += m_widthMs;
    m_received = m_sent = 0;
}

ChartBuild ChartSeriesBuilder::finish() {
    ChartBuild build;
    // A second finish returns an empty build and adds no further points.
    if (m_finished) return build;
    m_finished = true;
    // The slot that is open at the end is always closed, so even a build without records gives its
    // first point.
    closeBucket();
    // The slots after the last record: empty points up to the end of the period or of the day.
    // Their cost is 0 even without prices, so that their cost cells stay empty.
    const int64_t lastBucket = m_mode == ChartMode::TenMinute
                                   ? ChartSeries::kTenMinuteSlots - 1
                                   : wholeDays(m_request.lastDay) - wholeDays(m_request.firstDay);
    for (; m_bucket <= lastBucket; ++m_bucket)
        m_chart.addPoint(0, 0, startOf(m_bucket), 0);

    // Saving the build maximum lets moveScaleSlider scale from it later, even after the slider has
    // lowered the present maximum.
    m_chart.m_scaleMaximum = m_chart.maxValue();
    // One title column plus one column per division, as dataTableCell expects.
    m_chart.m_dataColumns = m_chart.divisions() + 1;
    build.totalCost = m_cost.total();
    build.costText = costText(build.totalCost, m_request.byteUnit, m_request.currency);
    build.refusals = m_chart.takeRefusals();
    return build;
}

ChartBuild buildChartSeries(ChartSeries& chart, const RecordTable& log, std::span<const RowId> rowsByTime,
                            const ChartRequest& request) {
    ChartSeriesBuilder builder(chart, request);
    for (const RowId row : rowsByTime)
        builder.add(log.realAt(row, LogField::Time), log.intAt(row, LogField::Recv),
                    log.intAt(row, LogField::Send));
    return builder.finish();
}

ChartBuild buildChartSeries(ChartSeries& chart, const RecordTable& log, const ChartRequest& request) {
    ChartSeriesBuilder builder(chart, request);
    const CostModel& model = costModelOf(request);
    const TableColumns& columns = log.columns();
    const detail::RealColumn* times = columns.realColumn(LogField::Time);
    // Without a listed time column there are no distinct-time ids, so each visible row is placed
    // one by one.
    if (!times || !times->listed()) {
        log.forEachVisible([&](RowId r) {
            builder.add(log.realAt(r, LogField::Time), log.intAt(r, LogField::Recv),
                        log.intAt(r, LogField::Send));
        });
        return builder.finish();
    }
    // Place and price each distinct time once.
    std::vector<int64_t> positions(times->distinctCount());
    std::vector<double> prices(times->distinctCount());
    for (size_t id = 0; id < positions.size(); ++id) {
        const DateTime t = times->distinctValue(id);
        positions[id] = builder.positionOf(t);
        // Without prices the per-time price is 0, so the model is never asked.
        prices[id] = model.hasPrices() ? model.priceAt(t) : 0.0;
    }
    const auto visible = log.unfilteredPositions();
    // Blocked reading is used only when the visible rows form one contiguous stretch of storage in
    // stored order.
    if (visible && log.inStoredOrder()) {
        // The visible rows are a stretch of the stored ones: read them a block at a time.
        constexpr size_t kBlock = 512;
        uint32_t ids[kBlock];
        int64_t received[kBlock], sent[kBlock];
        const detail::PackedInts& idColumn = times->ids();
        for (size_t from = visible->first, end = visible->first + visible->count; from < end;) {
            const size_t n = std::min(kBlock, end - from);
            idColumn.read(from, n, ids);
            columns.readInts(LogField::Recv, from, n, received);
            columns.readInts(LogField::Send, from, n, sent);
            // Runs of one time (a block of the log) go in together.
            for (size_t i = 0; i < n;) {
                size_t j = i + 1;
                // Consecutive rows with the same time id share a position and a price, so the
                // whole run goes to addAt as one span of j - i values.
                while (j < n && ids[j] == ids[i])
                    ++j;
                builder.addAt(positions[ids[i]], prices[ids[i]], received + i, sent + i, j - i);
                i = j;
            }
            from += n;
        }
        return builder.finish();
    }
    log.forEachVisible([&](RowId r) {
        const uint32_t id = times->idAt(r);
        builder.addAt(positions[id], prices[id], log.intAt(r, LogField::Recv), log.intAt(r, LogField::Send));
    });
    return builder.finish();
}

ChartBuild buildChartSeries(ChartSeries& chart, RecordTable& log, const ChartRequest& request,
                            Feedback& feedback) {
    feedback.showStatus(kChartBuildStatus);
    // Sorting again by the same field would only repeat the work.
    if (log.sortField() != LogField::Time || log.sortDescending()) log.sortByField(LogField::Time, false);
    // Moving to the first row and pumping lets the interface catch up after the sort, before the
    // long read.
    if (log.isOpen()) log.moveFirst();
    feedback.pump();
    ChartBuild build = buildChartSeries(chart, static_cast<const RecordTable&>(log), request);
    if (log.isOpen()) log.moveFirst();
    return build;
}

// --- pointer on the chart -------------------------------------------------------------------------

int clickSlot(int x, int clientWidth, int divisions) {
    if (clientWidth <= 0 || divisions <= 0) return 0;
    // x / (width / divisions) in exact arithmetic: a click on a slot's left edge names that slot.
    const int64_t slot = static_cast<int64_t>(std::max(x, 0)) * divisions / clientWidth;
    return static_cast<int>(std::min<int64_t>(slot, divisions - 1));
}

int clickSliderPosition(int x, int clientWidth) {
    if (clientWidth <= 0) return 0;
    const int64_t position =
        static_cast<int64_t>(std::max(x, 0)) * ChartSeries::kTenMinuteSlots / clientWidth;
    // Unlike a slot, the slider position may equal kTenMinuteSlots, which is its right end.
    return static_cast<int>(std::min<int64_t>(position, ChartSeries::kTenMinuteSlots));
}

ChartClick chartClick(MouseButton button, int x, int clientWidth, DateTime firstDay, DateTime lastDay,
                      int64_t day, int divisions) {
    ChartClick click;
    if (chartModeFor(firstDay, lastDay, day) == ChartMode::TenMinute) {
        // In ten-minute mode the left button moves the begin and any other non-Other button moves
        // the end. In day mode every button chooses a day.
        if (button == MouseButton::Other) return click;
        click.action =
            button == MouseButton::Left ? ChartClick::Action::MoveBegin : ChartClick::Action::MoveEnd;
        click.sliderPosition = clickSliderPosition(x, clientWidth);
        return click;
    }
    click.action = ChartClick::Action::ChooseDay;
    click.day = wholeDays(firstDay) + clickSlot(x, clientWidth, divisions);
    return click;
}

std::string chartPointerText(const ChartSeries& chart, int x, int clientWidth) {
    const bool tenMinute = chart.mode() == ChartMode::TenMinute;
    const int slots = tenMinute ? ChartSeries::kTenMinuteSlots : chart.divisions();
    return formatDateTimeText(tenMinute ? "hh:nn" : "dd.mmm.yyyy",
                              chart.timeAt(clickSlot(x, clientWidth, slots)));
}

// --- data table -------------------------------------------------------------------------------------

namespace {

std::string valueText(int64_t value, const std::string& unit) {
    // Zero shows as an empty cell rather than as "0".
    if (value == 0) return {};
    return formatValues("%12.0n", {static_cast<double>(value)}) + unit;
}

} // namespace

DataCell dataTableCell(const ChartSeries& chart, int column, int row, int64_t byteUnit,
                       std::string_view currency) {
    if (column == 0) {
        static constexpr std::string_view kTitles[kDataTableRows] = {"Время -->", "Принято", "Послано",
                                                                     "Стоимость"};
        // Column 0 holds the row titles; rows outside the four give an empty cell.
        if (row < 0 || row >= kDataTableRows) return {};
        return {std::string(kTitles[row]), CellAlign::Left};
    }
    // Columns 1 to divisions map to points 0 to divisions - 1.
    if (column < 0 || column > chart.divisions()) return {};
    const int point = column - 1;
    switch (row) {
    case 0: {
        const DateTime start = chart.timeAt(point);
        // A start below 1 is a time of day (ten-minute mode) and is shown with seconds. Otherwise
        // it is a date.
        return {formatDateTimeText(start < 1 ? "hh:nn:ss" : "dd.mm.yy", start), CellAlign::Center};
    }
    case 1:
        return {valueText(chart.receivedAt(point), chart.caption()), CellAlign::Right};
    case 2:
        return {valueText(chart.sentAt(point), chart.caption()), CellAlign::Right};
    case 3:
        return {bucketCostText(chart.costAt(point), byteUnit, currency), CellAlign::Right};
    default:
        return {};
    }
}

} // namespace vdx
