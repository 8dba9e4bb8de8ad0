#pragma once

#include "cost.h"
#include "tables/datetime.h"
#include "tables/record_table.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vdx {

class Feedback;

enum class ChartStyle : uint8_t { Bar, Line };

/// One bucket per day of the period, or one per ten minutes of a single day.
enum class ChartMode : uint8_t { Day, TenMinute };

/// One point of the chart: a time bucket.
struct ChartPoint {
    int64_t received = 0;
    int64_t sent = 0;
    DateTime start = 0;
    double cost = 0;
    bool operator==(const ChartPoint&) const = default;
};

/// The data of the trend chart below the traffic grid: up to 366 points, each with received and
/// sent bytes (already divided into the chart's unit), a start time and a bucket cost, and the
/// properties the drawing needs. The window's chart widget draws from here and the data table
/// reads its cells from here; nothing in this class draws.
class ChartSeries {
public:
    static constexpr int kCapacity = 366;
    static constexpr int kMinDivisions = 2;
    /// Divisions before the first build.
    static constexpr int kInitialDivisions = 100;
    static constexpr int kTenMinuteSlots = 144;
    /// The manual scale slider runs 0 .. 100.
    static constexpr int kScaleSliderMax = 100;
    /// The message box a point beyond Divisions is refused with.
    static constexpr std::string_view kRefusalCaption = "Error";
    static constexpr std::string_view kRefusalText = "Range check error. Trend.Add metod (Index >= Divs)";

    // --- point store ------------------------------------------------------------------------------
    /// Every entry back to 0 and no points.
    void clearPoints();
    /// What clearing the summaries does to the chart: no points and a maximum of 1 (empty chart).
    void reset();
    /// Appends a point. Once the count has reached Divisions the point is refused: its message is
    /// kept (see refusals()) and false returned. Values below the minimum are raised to it; with
    /// auto-scale on the maximum follows the largest value stored, otherwise values above the
    /// maximum are cut to it.
    bool addPoint(int64_t received, int64_t sent, DateTime start, double cost);
    int pointCount() const { return m_count; }
    /// Entries by index; 0 outside 0 .. 365. Entries past the count hold 0 after a clear.
    int64_t receivedAt(int i) const { return inStore(i) ? m_received[size_t(i)] : 0; }
    int64_t sentAt(int i) const { return inStore(i) ? m_sent[size_t(i)] : 0; }
    DateTime timeAt(int i) const { return inStore(i) ? m_start[size_t(i)] : 0; }
    double costAt(int i) const { return inStore(i) ? m_cost[size_t(i)] : 0; }
    ChartPoint pointAt(int i) const { return {receivedAt(i), sentAt(i), timeAt(i), costAt(i)}; }

    /// The messages of refused points since the last takeRefusals(), one per point.
    const std::vector<std::string>& refusals() const { return m_refusals; }
    std::vector<std::string> takeRefusals();

    // --- drawing properties ---------------------------------------------------------------------
    /// Slots on the time axis and the limit of the point count, kept within 2 .. 366.
    int divisions() const { return m_divisions; }
    void setDivisions(int divisions);
    /// Value at the baseline and at the top of the plot; the maximum always stays above the
    /// minimum (a maximum set to the minimum or below becomes minimum + 1, and the other way round).
    int64_t minValue() const { return m_min; }
    int64_t maxValue() const { return m_max; }
    void setMinValue(int64_t value);
    void setMaxValue(int64_t value);
    bool autoScale() const { return m_autoScale; }
    void setAutoScale(bool on) { m_autoScale = on; }
    /// A range of exactly 1 marks a chart without data: no scale read-out.
    bool isEmpty() const { return m_max - m_min == 1; }
    ChartStyle style() const { return m_style; }
    void setStyle(ChartStyle style) { m_style = style; }
    /// Unit suffix of the value labels: "k" in day mode, empty in ten-minute mode.
    const std::string& caption() const { return m_caption; }
    void setCaption(std::string caption) { m_caption = std::move(caption); }

    // --- state of the last build ----------------------------------------------------------------
    ChartMode mode() const { return m_mode; }
    /// The maximum right after the last build; the manual scale works from it.
    int64_t scaleMaximum() const { return m_scaleMaximum; }
    int scalePosition() const { return m_scalePosition; }
    /// Moves the manual scale slider (cut to 0 .. 100). Unless the chart holds no data, the
    /// maximum becomes manualScaleMaximum(scaleMaximum(), position): position 0 restores the full
    /// scale, higher positions lower it so that small buckets grow and tall ones are cut.
    void moveScaleSlider(int position);
    /// Columns of the data table: Divisions + 1 after a build, 2 before the first one.
    int dataColumns() const { return m_dataColumns; }

private:
    friend class ChartSeriesBuilder;
    static bool inStore(int i) { return i >= 0 && i < kCapacity; }

    std::array<int64_t, kCapacity> m_received{};
    std::array<int64_t, kCapacity> m_sent{};
    std::array<DateTime, kCapacity> m_start{};
    std::array<double, kCapacity> m_cost{};
    int m_count = 0;
    int m_divisions = kInitialDivisions;
    int64_t m_min = 0;
    int64_t m_max = 1;
    bool m_autoScale = true;
    ChartStyle m_style = ChartStyle::Line;
    std::string m_caption;
    ChartMode m_mode = ChartMode::Day;
    int64_t m_scaleMaximum = 1;
    int m_scalePosition = 0;
    int m_dataColumns = 2;
    std::vector<std::string> m_refusals;
};

/// The maximum the manual scale sets: M − (M div 100) × position. A scale maximum below 100
/// gives M whatever the position.
int64_t manualScaleMaximum(int64_t scaleMaximum, int position);

// --- building the series -------------------------------------------------------------------------

/// What a build sums over, besides the records.
struct ChartRequest {
    /// First and last day of the last analysis run, whole dates.
    DateTime firstDay = 0;
    DateTime lastDay = 0;
    /// The view's day filter, a whole date; 0 when none is set.
    int64_t day = 0;
    /// Prices of the current filter set; nullptr counts as no price periods. Must outlive the build.
    const CostModel* cost = nullptr;
    /// Bytes in one megabyte of the price list (setting OneMb).
    int64_t byteUnit = kDefaultByteUnit;
    /// Currency text of the current filter set.
    std::string currency;
};

/// Day mode for a period of several days without a day filter; ten-minute mode otherwise.
ChartMode chartModeFor(DateTime firstDay, DateTime lastDay, int64_t day);

/// What a build leaves besides the points.
struct ChartBuild {
    /// Byte-price sum of all buckets (divide by the byte unit for money); 0 without prices.
    double totalCost = 0;
    /// The total as the bottom panel shows it: "%12.2n" of total / byte unit and the currency.
    std::string costText;
    /// One message per point refused for lying beyond the last slot.
    std::vector<std::string> refusals;
};

/// Sums records, given in ascending order of time, into the chart's buckets.
///
/// A bucket takes every record up to and including its upper boundary: a record at exactly
/// 00:10:00 belongs to the first ten-minute bucket, one at midnight to the day before; records
/// before the first bucket fall into it. A record beyond the current bucket closes it (and any
/// empty buckets in between), each closed bucket becoming a point whose non-zero sums are divided
/// by the unit (1024 in day mode, 1 in ten-minute mode) and rounded, halves to even. The sums are
/// kept in 128 bits, so that they never wrap; a point whose value does not fit 64 bits takes the
/// largest (or smallest) 64-bit value. Positions
/// are compared in whole milliseconds, so that a record logged on a boundary stays on it whatever
/// its date-time's binary rounding. Records past the last slot give points the chart refuses.
class ChartSeriesBuilder {
public:
    /// Sets the chart up for the mode (divisions, style, caption, maximum 1 with auto-scale,
    /// scale slider at 0). The chart is expected to have been reset. The request is copied.
    ChartSeriesBuilder(ChartSeries& chart, ChartRequest request);
    ChartSeriesBuilder(const ChartSeriesBuilder&) = delete;
    ChartSeriesBuilder& operator=(const ChartSeriesBuilder&) = delete;

    void add(DateTime time, int64_t received, int64_t sent) {
        const int64_t position = positionOf(time);
        while (position > m_bucketEnd)
            closeBucket();
        m_received += received;
        m_sent += sent;
        m_cost.addRecord(time, received, sent);
    }
    /// add() for a record whose position (positionOf its time) and price (the cost model's
    /// priceAt) are known already: records of one time share both.
    void addAt(int64_t position, double price, int64_t received, int64_t sent) {
        while (position > m_bucketEnd)
            closeBucket();
        m_received += received;
        m_sent += sent;
        m_cost.addPriced(price, received, sent);
    }
    /// addAt for n records of one position and price, in their order.
    void addAt(int64_t position, double price, const int64_t* received, const int64_t* sent, size_t n) {
        while (position > m_bucketEnd)
            closeBucket();
        __int128 r = m_received, s = m_sent;
        for (size_t i = 0; i < n; ++i) {
            r += received[i];
            s += sent[i];
        }
        m_received = r;
        m_sent = s;
        m_cost.addPriced(price, received, sent, n);
    }
    /// Where a time lies on the chart's axis, in milliseconds.
    int64_t positionOf(DateTime t) const {
        const int64_t ms = CostModel::timeOfDayMs(t);
        return m_mode == ChartMode::TenMinute ? ms : wholeDays(t) * kDayMs + ms;
    }

    /// Closes the last bucket (even when empty), appends empty points for the remaining slots,
    /// remembers the scale maximum and sizes the data table. Call once.
    ChartBuild finish();

private:
    static constexpr int64_t kDayMs = 86400000;
    static constexpr int64_t kTenMinutesMs = 600000;

    DateTime startOf(int64_t bucket) const;
    void closeBucket();

    ChartSeries& m_chart;
    ChartRequest m_request;
    ChartMode m_mode;
    int64_t m_divisor;
    int64_t m_widthMs;
    int64_t m_bucket = 0;    // index of the open bucket
    int64_t m_bucketEnd = 0; // its upper boundary, included
    __int128 m_received = 0;
    __int128 m_sent = 0;
    CostPass m_cost;
    bool m_finished = false;
};

/// A bucket sum in the chart's unit: sum / divisor rounded exactly, halves to the even neighbour,
/// kept within the 64-bit range.
int64_t bucketValue(__int128 sum, int64_t divisor);

/// Builds the series from the given rows of the traffic table, which must be in ascending order
/// of Time (the visible rows of a table sorted by Time).
ChartBuild buildChartSeries(ChartSeries& chart, const RecordTable& log, std::span<const RowId> rowsByTime,
                            const ChartRequest& request);
/// Builds the series from the visible rows of the traffic table, whose current order must be
/// ascending Time. Records that share a time (a block of a log) share the work of placing and
/// pricing it.
ChartBuild buildChartSeries(ChartSeries& chart, const RecordTable& log, const ChartRequest& request);

/// The build after an analysis run: shows "Формирование графика.", sorts the traffic table by
/// Time (the grid shows that order afterwards), sums the records its row filter accepts and
/// leaves the table at its first row. The caller resets the chart before.
ChartBuild buildChartSeries(ChartSeries& chart, RecordTable& log, const ChartRequest& request,
                            Feedback& feedback);

inline constexpr std::string_view kChartBuildStatus = "Формирование графика.";

// --- pointer on the chart ------------------------------------------------------------------------

enum class MouseButton : uint8_t { Left, Right, Other };

/// What a click on the chart does.
struct ChartClick {
    enum class Action : uint8_t {
        None,      ///< a button that does nothing here
        MoveBegin, ///< move the begin slider of the time-of-day window to sliderPosition
        MoveEnd,   ///< move the end slider to sliderPosition
        ChooseDay, ///< set the day filter to day and recalculate
    };
    Action action = Action::None;
    int sliderPosition = 0;
    int64_t day = 0;
    bool operator==(const ChartClick&) const = default;
};

/// The slider position under x on a chart of the given client width: x / (width / 144) cut
/// toward zero, kept within 0 .. 144.
int clickSliderPosition(int x, int clientWidth);
/// The slot under x on a chart of the given width and divisions: x / (width / divisions) cut
/// toward zero. A click on the right edge itself would name the slot after the last one; it is
/// kept within 0 .. divisions − 1.
int clickSlot(int x, int clientWidth, int divisions);

/// A click on the chart. On a one-day chart (a single-day period, or any period under a day
/// filter) the left button moves the begin slider and the right button the end slider; other
/// buttons do nothing. On a chart of several days any button chooses the day under the pointer.
ChartClick chartClick(MouseButton button, int x, int clientWidth, DateTime firstDay, DateTime lastDay,
                      int64_t day, int divisions);

/// The pointer read-out: the start of the point under x, "hh:nn" in ten-minute mode (14:20),
/// "dd.mmm.yyyy" in day mode (03.Mar.2004).
std::string chartPointerText(const ChartSeries& chart, int x, int clientWidth);

// --- data table ----------------------------------------------------------------------------------

enum class CellAlign : uint8_t { Left, Center, Right };

struct DataCell {
    std::string text;
    CellAlign align = CellAlign::Left;
    bool operator==(const DataCell&) const = default;
};

/// Rows of the data table: the title row (start), received, sent, cost.
inline constexpr int kDataTableRows = 4;

/// The text of one cell of the data table, drawn from the chart's points: column 0 holds the row
/// titles, column c the point c − 1; row 0 its start ("hh:nn:ss" for a time of day, "dd.mm.yy"
/// for a date), rows 1 and 2 received and sent ("%12.0n" and the unit suffix, empty for 0), row 3
/// its cost ("%12.2n" of cost / byte unit and the currency, empty for 0). Columns past Divisions
/// are empty.
DataCell dataTableCell(const ChartSeries& chart, int column, int row, int64_t byteUnit,
                       std::string_view currency);

} // namespace vdx
