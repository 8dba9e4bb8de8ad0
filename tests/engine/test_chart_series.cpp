/*
 * Tests how ChartSeriesBuilder turns time-stamped received and sent records into chart points, and
 * how ChartSeries stores, scales and describes them. A one-day period, or any period with a day
 * filter, gives 144 ten-minute buckets summed in bytes as a line chart. Longer periods give one
 * bar per day in kilobytes, rounded half to even. A bucket is closed when a later record moves
 * past it or when the build finishes, which sets its cost to the price sum or kNoPriceMarker. The
 * same series is then read through data table cells, click mapping, pointer text and
 * buildChartSeries, which sorts a record table by time and feeds its filtered rows.
 */
#include "test_present_fixture.h"

#include "platform/feedback.h"
#include "report/chart_series.h"
#include "report/cost.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace vdx {

// Lets gtest print ChartPoint values in failure messages; it sits in namespace vdx so
// argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const ChartPoint& p) {
    return os << "{recv " << p.received << " sent " << p.sent << " start " << p.start << " cost " << p.cost
              << "}";
}

namespace test {
namespace {

constexpr int64_t kMb = 1048576;

// A March 2004 date plus a time of day, in the day units DateTime uses, with the time as a
// fraction.
DateTime march(int dayOfMonth, int h = 0, int m = 0, int s = 0) {
    return encodeDate(2004, 3, dayOfMonth) + encodeTime(h, m, s);
}
// k/144 of a day is k ten-minute steps, the start of bucket k. One-day charts use these offsets
// from midnight as starts, not full dates.
DateTime tenMinutes(int k) {
    return double(k) / 144;
}

struct Rec {
    DateTime time;
    int64_t received;
    int64_t sent;
};

ChartRequest period(DateTime first, DateTime last, int64_t day = 0) {
    ChartRequest r;
    r.firstDay = first;
    r.lastDay = last;
    r.day = day;
    r.currency = "р.";
    return r;
}

// Resets the chart first so a reused chart starts empty, feeds the records in the given order, and
// returns finish's summary of refusals and cost.
ChartBuild build(ChartSeries& chart, const ChartRequest& request, const std::vector<Rec>& records) {
    chart.reset();
    ChartSeriesBuilder builder(chart, request);
    for (const Rec& r : records)
        builder.add(r.time, r.received, r.sent);
    return builder.finish();
}

std::vector<ChartPoint> points(const ChartSeries& chart) {
    std::vector<ChartPoint> out;
    for (int i = 0; i < chart.pointCount(); ++i)
        out.push_back(chart.pointAt(i));
    return out;
}

// Expected points of a ten-minute chart: zero buckets with their starts, then the given ones.
std::vector<ChartPoint> emptyDay() {
    std::vector<ChartPoint> out;
    for (int k = 0; k < 144; ++k)
        out.push_back({0, 0, tenMinutes(k), 0});
    return out;
}

// --- ten-minute mode -------------------------------------------------------------------------------

TEST(ChartTenMinute, TheUpperBoundaryBelongsToTheBucketItCloses) {
    // 00:05 and exactly 00:10:00 both fall into bucket 0 (300 and 3), while 00:10:01 opens bucket
    // 1. The 145 data columns are 144 buckets plus the title column.
    ChartSeries chart;
    build(chart, period(march(15), march(15)),
          {{march(15, 0, 5), 100, 1}, {march(15, 0, 10, 0), 200, 2}, {march(15, 0, 10, 1), 400, 4}});

    // Without prices the buckets closed by records carry the no-price marker.
    std::vector<ChartPoint> expected = emptyDay();
    expected[0] = {300, 3, 0, kNoPriceMarker};
    expected[1] = {400, 4, tenMinutes(1), kNoPriceMarker};
    EXPECT_EQ(points(chart), expected);
    EXPECT_EQ(chart.mode(), ChartMode::TenMinute);
    EXPECT_EQ(chart.divisions(), 144);
    EXPECT_EQ(chart.style(), ChartStyle::Line);
    EXPECT_EQ(chart.caption(), "");
    EXPECT_EQ(chart.dataColumns(), 145);
}

TEST(ChartTenMinute, EveryBoundaryOfTheDayStaysWithTheBucketBelowIt) {
    // Date plus time of day is not exact in binary; a record logged on a boundary must still
    // close the bucket below it, and one a second later must open the next one.
    std::vector<Rec> records = {{march(15, 0, 0, 0), 1, 0}};
    for (int k = 0; k < 144; ++k) {
        // Adds a record exactly on boundary k, skipping midnight which is already added, then one
        // a second later.
        if (k > 0) records.push_back({march(15, k / 6, k % 6 * 10, 0), 1, 0});
        records.push_back({march(15, k / 6, k % 6 * 10, 1), 0, 1});
    }
    ChartSeries chart;
    build(chart, period(march(15), march(15)), records);

    ASSERT_EQ(chart.pointCount(), 144);
    EXPECT_EQ(chart.receivedAt(0), 2); // 00:00:00 and 00:10:00
    for (int k = 1; k < 143; ++k) {
        ASSERT_EQ(chart.receivedAt(k), 1) << "bucket " << k;
        ASSERT_EQ(chart.sentAt(k), 1) << "bucket " << k;
    }
    EXPECT_EQ(chart.receivedAt(143), 0); // 23:50:00 closed the bucket of 23:40
    EXPECT_EQ(chart.sentAt(143), 1);
}

TEST(ChartTenMinute, SumsStayInBytes) {
    ChartSeries chart;
    // 12:00:30 falls into bucket 72, which is 12 hours times 6.
    build(chart, period(march(15), march(15)), {{march(15, 12, 0, 30), 1536, 513}});
    EXPECT_EQ(chart.receivedAt(72), 1536);
    EXPECT_EQ(chart.sentAt(72), 513);
}

TEST(ChartTenMinute, ADayFilterShowsThatDayInTenMinuteSteps) {
    ChartSeries chart;
    // The day filter narrows the week to 4 March, and 06:05 falls into bucket 36, which is 6 times
    // 6.
    build(chart, period(march(1), march(7), int64_t(march(4))), {{march(4, 6, 5), 10, 20}});

    EXPECT_EQ(chart.mode(), ChartMode::TenMinute);
    EXPECT_EQ(chart.divisions(), 144);
    EXPECT_EQ(chart.style(), ChartStyle::Line);
    EXPECT_EQ(chart.dataColumns(), 145);
    ASSERT_EQ(chart.pointCount(), 144);
    EXPECT_EQ(chart.pointAt(36), (ChartPoint{10, 20, tenMinutes(36), kNoPriceMarker}));
}

struct ModeCase {
    DateTime first, last;
    int64_t day;
    ChartMode mode;
};

TEST(ChartMode, SeveralDaysWithoutADayFilterAreCountedByDay) {
    const ModeCase cases[] = {
        {march(1), march(7), 0, ChartMode::Day},
        {march(1), march(2), 0, ChartMode::Day},
        {march(1), march(1), 0, ChartMode::TenMinute},
        {march(3), march(1), 0, ChartMode::TenMinute}, // first day after the last
        {march(1), march(7), int64_t(march(2)), ChartMode::TenMinute},
        {march(1), march(1), int64_t(march(1)), ChartMode::TenMinute},
    };
    for (const ModeCase& c : cases)
        EXPECT_EQ(chartModeFor(c.first, c.last, c.day), c.mode)
            << c.first << ".." << c.last << " day " << c.day;
}

// --- day mode ----------------------------------------------------------------------------------------

TEST(ChartDay, OneBarPerDayInKilobytes) {
    // 1 March sums to 2048 received and 2048 sent, giving 2 k each; 3 March gives 10 k and 1 k; 6
    // March gives 3 k. Only 7 March keeps cost 0, because 6 March is closed at the end and 7 March
    // is never closed.
    ChartSeries chart;
    build(chart, period(march(1), march(7)),
          {{march(1, 9), 1024, 2048},
           {march(1, 23), 1024, 0},
           {march(3, 12), 10240, 1024},
           {march(6, 1), 3072, 0}});

    const double closed = kNoPriceMarker;
    const std::vector<ChartPoint> expected = {
        {2, 2, march(1), closed}, {0, 0, march(2), closed}, {10, 1, march(3), closed},
        {0, 0, march(4), closed}, {0, 0, march(5), closed}, {3, 0, march(6), closed},
        {0, 0, march(7), 0},
    };
    EXPECT_EQ(points(chart), expected);
    EXPECT_EQ(chart.mode(), ChartMode::Day);
    EXPECT_EQ(chart.divisions(), 7);
    EXPECT_EQ(chart.style(), ChartStyle::Bar);
    EXPECT_EQ(chart.caption(), "k");
    EXPECT_EQ(chart.dataColumns(), 8);
    EXPECT_EQ(chart.maxValue(), 10);
    EXPECT_EQ(chart.scaleMaximum(), 10);
}

struct RoundingCase {
    int64_t bytes;
    int64_t kilobytes;
};

// Exact halves go to the even neighbour: 512 gives 0, 1536 (1.5 k) gives 2, 2560 (2.5 k) gives 2,
// and 3584 (3.5 k) gives 4.
TEST(ChartDay, ClosingRoundsHalvesToEven) {
    const RoundingCase cases[] = {
        {512, 0}, {513, 1}, {1023, 1}, {1536, 2}, {2560, 2}, {3584, 4}, {1024 * 1000 + 511, 1000},
    };
    for (const RoundingCase& c : cases) {
        ChartSeries chart;
        build(chart, period(march(1), march(2)), {{march(1, 12), c.bytes, c.bytes}});
        EXPECT_EQ(chart.receivedAt(0), c.kilobytes) << c.bytes;
        EXPECT_EQ(chart.sentAt(0), c.kilobytes) << c.bytes;
    }
}

TEST(ChartSums, NeverWrapAndAPointBeyond64BitsTakesTheLargestValue) {
    constexpr int64_t k5e18 = 5'000'000'000'000'000'000;
    ChartSeries chart;
    // Two records of 5e18 bytes: the day's kilobytes are exact, and the single day's bytes, which
    // no 64-bit point holds, are the largest value rather than a wrapped one.
    build(chart, period(march(1), march(2)), {{march(1, 12), k5e18, 1}, {march(1, 13), k5e18, 2047}});
    // 10^19 bytes divided by 1024 is exactly 9765625000000000 k, and 2048 bytes sent is 2 k.
    EXPECT_EQ(chart.receivedAt(0), 9765625000000000);
    EXPECT_EQ(chart.sentAt(0), 2);
    // One-day sums stay in bytes, and 10^19 is above INT64_MAX, so the point takes INT64_MAX.
    build(chart, period(march(1), march(1)), {{march(1, 0, 1), k5e18, 1}, {march(1, 0, 2), k5e18, 2}});
    EXPECT_EQ(chart.receivedAt(0), INT64_MAX);
    EXPECT_EQ(chart.sentAt(0), 3);
}

TEST(ChartSums, TheUnitIsTakenExactlyWithHalvesToEven) {
    // bucketValue divides a 128-bit sum by the unit, rounding halves to even and clamping to 64
    // bits. INT64_MAX·4/1024 is just below 2^55 and rounds up to INT64_MAX/256 + 1, which is 2^55.
    // -1536 gives -2, and -INT64_MAX·4 clamps to INT64_MIN.
    const std::vector<std::tuple<__int128, int64_t, int64_t>> cases = {
        {1536, 1024, 2},
        {2560, 1024, 2},
        {512, 1024, 0},
        {513, 1024, 1},
        {-1536, 1024, -2},
        {-512, 1024, 0},
        {-513, 1024, -1},
        {7, 1, 7},
        {0, 1024, 0},
        // Beyond 2^53 a double would lose the last digits.
        {(__int128(1) << 53) + 1, 1, (int64_t(1) << 53) + 1},
        {__int128(INT64_MAX) * 4, 1024, INT64_MAX / 256 + 1},
        {-__int128(INT64_MAX) * 4, 1, INT64_MIN},
    };
    for (const auto& [sum, divisor, expected] : cases)
        EXPECT_EQ(bucketValue(sum, divisor), expected) << int64_t(sum) << " / " << divisor;
}

TEST(ChartDay, RoundingHappensOnceOnTheDaySum) {
    // Three records of 512 bytes: each alone would show 0 k, the day shows 2 k (1536 bytes).
    ChartSeries chart;
    build(chart, period(march(1), march(2)),
          {{march(1, 1), 512, 0}, {march(1, 2), 512, 0}, {march(1, 3), 512, 0}});
    EXPECT_EQ(chart.receivedAt(0), 2);
}

TEST(ChartDay, MidnightBelongsToTheDayBeforeAndEarlierRecordsToTheFirstDay) {
    ChartSeries chart;
    // 1 March lies before the period and lands on the first day, 2 March. Exactly midnight of 3
    // March adds 2048 there, giving 3 k, and one second later opens 3 March.
    build(chart, period(march(2), march(4)),
          {{march(1, 12), 1024, 0}, {march(3), 2048, 0}, {march(3, 0, 0, 1), 4096, 0}});
    const std::vector<ChartPoint> expected = {
        {3, 0, march(2), kNoPriceMarker}, {4, 0, march(3), kNoPriceMarker}, {0, 0, march(4), 0}};
    EXPECT_EQ(points(chart), expected);
}

TEST(ChartDay, RecordsAfterTheLastDayArePointsTheChartRefuses) {
    // A single log file read whole brings records from after the period: the buckets of 4 and 5
    // March have no slot. Each is refused with the chart's message and the build goes on.
    ChartSeries chart;
    const ChartBuild result = build(
        chart, period(march(1), march(3)),
        {{march(1, 10), 1024, 0}, {march(3, 10), 2048, 0}, {march(4, 10), 4096, 0}, {march(5, 10), 8192, 0}});

    const std::vector<ChartPoint> expected = {
        {1, 0, march(1), kNoPriceMarker}, {0, 0, march(2), kNoPriceMarker}, {2, 0, march(3), kNoPriceMarker}};
    EXPECT_EQ(points(chart), expected);
    EXPECT_EQ(result.refusals,
              std::vector<std::string>(2, "Range check error. Trend.Add metod (Index >= Divs)"));
    EXPECT_EQ(chart.maxValue(), 2);
}

TEST(ChartSeriesStore, AnEighthPointOnSevenDivisionsIsRefused) {
    ChartSeries chart;
    // Seven divisions allow points 0 to 6; the eighth addPoint returns false, leaves count and
    // maximum unchanged, and records the refusal text once.
    chart.setDivisions(7);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(chart.addPoint(i, i, i, 0));
    EXPECT_FALSE(chart.addPoint(100, 100, 7, 0));
    EXPECT_EQ(chart.pointCount(), 7);
    EXPECT_EQ(chart.maxValue(), 6);
    EXPECT_EQ(chart.refusals(), std::vector<std::string>{std::string(ChartSeries::kRefusalText)});
    // Reading past the stored points gives 0.
    EXPECT_EQ(chart.receivedAt(7), 0);
}

// A maximum of 0 becomes 1, and a minimum at or above the maximum becomes the maximum less one (60
// gives 49). Without auto-scale, a received 10 is raised to 49 and a sent 70 is cut to 50.
TEST(ChartSeriesStore, TheMaximumStaysAboveTheMinimum) {
    ChartSeries chart;
    chart.setMaxValue(0);
    EXPECT_EQ(chart.maxValue(), 1);
    EXPECT_TRUE(chart.isEmpty());
    chart.setMaxValue(50);
    chart.setMinValue(60);
    EXPECT_EQ(chart.minValue(), 49);
    // Without auto-scale values are cut to the range.
    chart.setAutoScale(false);
    chart.addPoint(10, 70, 0, 0);
    EXPECT_EQ(chart.pointAt(0), (ChartPoint{49, 50, 0, 0}));
}

TEST(ChartSeriesStore, DivisionsStayWithinTwoAnd366) {
    ChartSeries chart;
    // The default is 100 divisions, and settings are clamped to 2..366.
    EXPECT_EQ(chart.divisions(), 100);
    chart.setDivisions(1);
    EXPECT_EQ(chart.divisions(), 2);
    chart.setDivisions(400);
    EXPECT_EQ(chart.divisions(), 366);
}

// --- scale ---------------------------------------------------------------------------------------------

TEST(ChartScale, TheSliderLowersTheMaximumFromTheBuildsScale) {
    // Position 10 gives 9000, and position 100 would give 0, which the minimum turns into 1. The
    // build's scale maximum stays 10000 throughout.
    ChartSeries chart;
    build(chart, period(march(15), march(15)), {{march(15, 10), 10000, 300}});
    ASSERT_EQ(chart.scaleMaximum(), 10000);

    const std::vector<std::pair<int, int64_t>> moves = {
        {50, 5000}, {0, 10000}, {10, 9000}, {100, 1}, {0, 10000}};
    for (const auto& [position, maximum] : moves) {
        chart.moveScaleSlider(position);
        EXPECT_EQ(chart.maxValue(), maximum) << "position " << position;
        EXPECT_EQ(chart.scaleMaximum(), 10000);
    }
}

// With a maximum under 100 the slider's step is 0 (see manualScaleMaximum), so 99 stays. An empty
// chart keeps the minimum maximum of 1.
TEST(ChartScale, SmallAndEmptyChartsKeepTheirMaximum) {
    ChartSeries chart;
    build(chart, period(march(15), march(15)), {{march(15, 10), 99, 0}});
    chart.moveScaleSlider(90);
    EXPECT_EQ(chart.maxValue(), 99);

    build(chart, period(march(15), march(15)), {});
    EXPECT_TRUE(chart.isEmpty());
    chart.moveScaleSlider(50);
    EXPECT_EQ(chart.maxValue(), 1);

    // A cleared chart forgets the last build's scale: the slider cannot give it a maximum again.
    build(chart, period(march(15), march(15)), {{march(15, 10), 10000, 0}});
    chart.reset();
    chart.moveScaleSlider(50);
    EXPECT_TRUE(chart.isEmpty());
}

TEST(ChartScale, ABuildPutsTheSliderBackToZero) {
    ChartSeries chart;
    build(chart, period(march(15), march(15)), {{march(15, 10), 10000, 0}});
    chart.moveScaleSlider(40);
    // Each build sets the slider back to 0 and takes the new maximum.
    build(chart, period(march(15), march(15)), {{march(15, 10), 20000, 0}});
    EXPECT_EQ(chart.scalePosition(), 0);
    EXPECT_EQ(chart.maxValue(), 20000);
}

// The step is the integer hundredth of the maximum times the position. 10050 has a step of 100, so
// position 50 leaves 10050 - 5000 = 5050; under 100 the step is 0.
TEST(ChartScale, ManualMaximum) {
    EXPECT_EQ(manualScaleMaximum(10000, 50), 5000);
    EXPECT_EQ(manualScaleMaximum(10050, 50), 5050);
    EXPECT_EQ(manualScaleMaximum(99, 100), 99);
}

// --- cost ------------------------------------------------------------------------------------------------

class ChartCost : public RussianRegionalTest {
protected:
    // 00:00-08:00 at 1.00 and 08:00-00:00 at 2.00, received bytes priced.
    const std::vector<PricePeriod> dayAndNight = {{encodeTime(0, 0, 0), encodeTime(8, 0, 0), 1.0},
                                                  {encodeTime(8, 0, 0), encodeTime(0, 0, 0), 2.0}};
    // Prices received bytes at the rates above.
    const CostModel prices{dayAndNight, traf::kReceived};
};

TEST_F(ChartCost, EachBucketCarriesThePriceOfItsRecordsTimes) {
    // The bucket of 07:50 runs up to 08:00:00 included; its record at 08:00:00 already costs 2.00.
    ChartRequest request = period(march(15), march(15));
    request.cost = &prices;
    ChartSeries chart;
    const ChartBuild result = build(
        chart, request, {{march(15, 7, 35), kMb, 0}, {march(15, 7, 55), kMb, 0}, {march(15, 8, 0), kMb, 0}});

    EXPECT_EQ(chart.costAt(45), 1.0 * kMb);
    EXPECT_EQ(chart.costAt(47), 3.0 * kMb);
    EXPECT_EQ(chart.costAt(48), 0.0);
    EXPECT_EQ(result.totalCost, 4.0 * kMb);
    EXPECT_EQ(result.costText, "        4,00р.");
    EXPECT_EQ(dataTableCell(chart, 48, 3, kMb, "р.").text, "        3,00р.");
    EXPECT_EQ(dataTableCell(chart, 49, 3, kMb, "р.").text, "");
}

TEST_F(ChartCost, DayBucketsSumTheirRecordsAtTheirOwnPrices) {
    ChartRequest request = period(march(1), march(2));
    request.cost = &prices;
    ChartSeries chart;
    // 07:30 costs 1.00 and 09:15 costs 2.00, both in day bucket 0, giving 3.00; the unclosed
    // second day stays at 0.
    const ChartBuild result = build(chart, request, {{march(1, 7, 30), kMb, 0}, {march(1, 9, 15), kMb, 0}});
    EXPECT_EQ(chart.costAt(0), 3.0 * kMb);
    EXPECT_EQ(chart.costAt(1), 0.0);
    EXPECT_EQ(result.costText, "        3,00р.");
}

TEST_F(ChartCost, WithoutPricesClosedBucketsCarryTheMarkerAndTrailingOnesNothing) {
    ChartSeries chart;
    ChartRequest request = period(march(15), march(15));
    const ChartBuild result = build(chart, request, {{march(15, 0, 5), kMb, 0}, {march(15, 0, 25), kMb, 0}});

    EXPECT_EQ(chart.costAt(0), kNoPriceMarker);
    EXPECT_EQ(chart.costAt(1), kNoPriceMarker); // empty, but closed during the walk
    EXPECT_EQ(chart.costAt(2), kNoPriceMarker); // the last bucket, closed at the end
    EXPECT_EQ(chart.costAt(3), 0.0);
    EXPECT_EQ(result.totalCost, 0.0);
    // Closed buckets with the marker add nothing to the total, which is still shown as zero money,
    // while the unclosed bucket's column stays blank.
    EXPECT_EQ(result.costText, "        0,00р.");
    EXPECT_EQ(dataTableCell(chart, 2, 3, kMb, "р.").text, "        0,00р.");
    EXPECT_EQ(dataTableCell(chart, 4, 3, kMb, "р.").text, "");
}

// --- data table --------------------------------------------------------------------------------------

class ChartDataTable : public RussianRegionalTest {};

TEST_F(ChartDataTable, SevenDaysGiveEightColumnsInKilobytes) {
    ChartSeries chart;
    // 1234·1024 bytes on 2 March shows as 1234 k in column 2, since column c is day c.
    build(chart, period(march(1), march(7)), {{march(2, 12), 1234 * 1024, 0}, {march(7, 12), 512, 1024}});
    ASSERT_EQ(chart.dataColumns(), 8);

    std::vector<std::string> titles;
    for (int c = 1; c < chart.dataColumns(); ++c)
        titles.push_back(dataTableCell(chart, c, 0, kMb, "р.").text);
    EXPECT_EQ(titles, (std::vector<std::string>{"01.03.04", "02.03.04", "03.03.04", "04.03.04", "05.03.04",
                                                "06.03.04", "07.03.04"}));
    EXPECT_EQ(dataTableCell(chart, 2, 1, kMb, "р."), (DataCell{nbsp("       1_234k"), CellAlign::Right}));
    // Days with no traffic, such as 1 March, give blank right-aligned cells.
    EXPECT_EQ(dataTableCell(chart, 1, 1, kMb, "р."), (DataCell{"", CellAlign::Right}));
    EXPECT_EQ(dataTableCell(chart, 7, 1, kMb, "р.").text, ""); // 512 bytes round to 0 k
    EXPECT_EQ(dataTableCell(chart, 7, 2, kMb, "р.").text, "           1k");
    EXPECT_EQ(dataTableCell(chart, 1, 0, kMb, "р.").align, CellAlign::Center);
}

TEST_F(ChartDataTable, OneDayGives145ColumnsInBytes) {
    ChartSeries chart;
    build(chart, period(march(15), march(15)), {{march(15, 23, 55), 1536, 0}});
    ASSERT_EQ(chart.dataColumns(), 145);
    // One-day titles are the bucket start times, from 00:00:00 in column 1 to 23:50:00 in column
    // 144.
    EXPECT_EQ(dataTableCell(chart, 1, 0, kMb, "").text, "00:00:00");
    EXPECT_EQ(dataTableCell(chart, 2, 0, kMb, "").text, "00:10:00");
    EXPECT_EQ(dataTableCell(chart, 144, 0, kMb, "").text, "23:50:00");
    // A one-day chart stays in bytes, so 1536 is shown whole.
    EXPECT_EQ(dataTableCell(chart, 144, 1, kMb, "").text, nbsp("       1_536"));
}

TEST_F(ChartDataTable, TitlesAndColumnsBeyondTheChart) {
    ChartSeries chart;
    EXPECT_EQ(chart.dataColumns(), 2);
    const std::vector<std::string> titles = {"Время -->", "Принято", "Послано", "Стоимость"};
    // Column 0 holds the left-aligned row titles, built or not.
    for (int r = 0; r < kDataTableRows; ++r)
        EXPECT_EQ(dataTableCell(chart, 0, r, kMb, "р."), (DataCell{titles[size_t(r)], CellAlign::Left}));

    build(chart, period(march(1), march(3)), {{march(1, 1), 4096, 0}});
    // A three-day chart has columns 1 to 3, so column 4 is blank.
    for (int r = 0; r < kDataTableRows; ++r)
        EXPECT_EQ(dataTableCell(chart, 4, r, kMb, "р."), (DataCell{"", CellAlign::Left}));
}

// --- pointer --------------------------------------------------------------------------------------------

struct ClickCase {
    const char* what;
    MouseButton button;
    int x, width;
    DateTime first, last;
    int64_t day;
    int divisions;
    ChartClick expected;
};

TEST(ChartClick, ChoosesADayOrATimeOfDay) {
    using A = ChartClick::Action;
    const int64_t d1 = int64_t(march(1)), d4 = int64_t(march(4)), d7 = int64_t(march(7));
    // On multi-day charts any button picks day x·divisions/width, with x at the right edge clamped
    // to the last day: 350·7/700 = 3.5 gives index 3 (4 March), and 300·7/701 ≈ 2.99 gives index
    // 2. On day charts, left moves the beginning and right moves the end to bucket x·144/width
    // (125·144/500 = 36), and other buttons do nothing.
    const ClickCase cases[] = {
        {"middle of a 7-day chart",
         MouseButton::Left,
         350,
         700,
         march(1),
         march(7),
         0,
         7,
         {A::ChooseDay, 0, d4}},
        {"any button picks a day",
         MouseButton::Other,
         350,
         700,
         march(1),
         march(7),
         0,
         7,
         {A::ChooseDay, 0, d4}},
        {"left edge", MouseButton::Right, 0, 700, march(1), march(7), 0, 7, {A::ChooseDay, 0, d1}},
        {"last pixel", MouseButton::Left, 699, 700, march(1), march(7), 0, 7, {A::ChooseDay, 0, d7}},
        {"right edge itself", MouseButton::Left, 700, 700, march(1), march(7), 0, 7, {A::ChooseDay, 0, d7}},
        {"uneven width", MouseButton::Left, 300, 701, march(1), march(7), 0, 7, {A::ChooseDay, 0, d1 + 2}},
        {"quarter of a day", MouseButton::Left, 144, 576, march(1), march(1), 0, 144, {A::MoveBegin, 36, 0}},
        {"three quarters", MouseButton::Right, 432, 576, march(1), march(1), 0, 144, {A::MoveEnd, 108, 0}},
        {"quarter, width not a multiple of 144",
         MouseButton::Left,
         125,
         500,
         march(1),
         march(1),
         0,
         144,
         {A::MoveBegin, 36, 0}},
        {"three quarters, same width",
         MouseButton::Right,
         375,
         500,
         march(1),
         march(1),
         0,
         144,
         {A::MoveEnd, 108, 0}},
        {"right edge of a day",
         MouseButton::Right,
         500,
         500,
         march(1),
         march(1),
         0,
         144,
         {A::MoveEnd, 144, 0}},
        {"other button on a day", MouseButton::Other, 125, 500, march(1), march(1), 0, 144, {}},
        {"day filter on a week",
         MouseButton::Left,
         250,
         500,
         march(1),
         march(7),
         d4,
         144,
         {A::MoveBegin, 72, 0}},
    };
    for (const ClickCase& c : cases)
        EXPECT_EQ(chartClick(c.button, c.x, c.width, c.first, c.last, c.day, c.divisions), c.expected)
            << c.what;
}

class ChartPointer : public RussianRegionalTest {};

TEST_F(ChartPointer, ShowsTheStartOfThePointUnderIt) {
    ChartSeries chart;
    build(chart, period(march(3), march(9)), {});
    // x·7/700 picks the day, so pixel 0 is 3 March and pixel 699 is 9 March.
    EXPECT_EQ(chartPointerText(chart, 0, 700), "03.Mar.2004");
    EXPECT_EQ(chartPointerText(chart, 699, 700), "09.Mar.2004");

    build(chart, period(march(3), march(3)), {});
    // 432·144/720 = 86.4 gives bucket 86, whose start is 860 minutes, or 14:20.
    EXPECT_EQ(chartPointerText(chart, 86 * 5 + 2, 144 * 5), "14:20");
}

// --- from the traffic table ----------------------------------------------------------------------------

class RecordingStatus : public Feedback {
public:
    // Keeps every status in order so the test can compare the whole list.
    void showStatus(std::string_view text) override { statuses.emplace_back(text); }
    std::vector<std::string> statuses;
};

// The build sorts the table by time ascending, so the filtered 00:01 row is skipped. 00:05 (20)
// goes to bucket 0, 00:15 (40) to bucket 1 and 00:25 (10) to bucket 2.
TEST(ChartFromTable, SortsTheTableByTimeAndSumsTheRecordsItsFilterAccepts) {
    RecordTable log(logSchema());
    log.open();
    // Appended out of time order; the record from 10.0.0.9 is filtered out.
    const std::vector<std::pair<DateTime, int64_t>> records = {
        {march(15, 0, 25), 10}, {march(15, 0, 5), 20}, {march(15, 0, 15), 40}, {march(15, 0, 1), 80}};
    for (size_t i = 0; i < records.size(); ++i) {
        std::vector<Cell> row(LogField::Count);
        row[LogField::Time] = Cell::real(records[i].first);
        row[LogField::Src_IP] = Cell::integer(i == 3 ? 167772169 : 167772161);
        row[LogField::Recv] = Cell::integer(records[i].second);
        row[LogField::Send] = Cell::integer(0);
        log.appendRow(row);
    }
    // Rejects the row from 167772169 (the fourth record), so its 80 bytes must not reach any
    // bucket.
    log.setFilterCallback(
        [](const RecordTable& t, RowId r) { return t.intAt(r, LogField::Src_IP) != 167772169; });
    log.setRowFilter(true);

    ChartSeries chart;
    RecordingStatus feedback;
    buildChartSeries(chart, log, period(march(15), march(15)), feedback);

    EXPECT_EQ(chart.receivedAt(0), 20);
    EXPECT_EQ(chart.receivedAt(1), 40);
    EXPECT_EQ(chart.receivedAt(2), 10);
    EXPECT_EQ(chart.pointCount(), 144);
    EXPECT_EQ(log.sortField(), LogField::Time);
    EXPECT_FALSE(log.sortDescending());
    EXPECT_EQ(log.currentRow(), RowId(1));
    EXPECT_EQ(feedback.statuses, std::vector<std::string>{"Формирование графика."});
}

} // namespace
} // namespace test
} // namespace vdx
