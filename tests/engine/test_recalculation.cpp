/*
 * Exercises recalculate(), which turns the records of a Workspace's log table into source and
 * destination summary rows, totals, chart points and status texts. It works within the period in
 * ws.state and under an optional row filter. The Recalculation fixture opens the tables, sets a
 * seven-day period and appends records one at a time or through a RowBatch; each case then calls
 * recalc() and reads RecalcResult, ws.totals, summaryRows() and the ChartSeries. The parameterized
 * suite writes generated log files and loads them with runAnalysis twice, once whole and once with
 * only the records a predicate accepts, and requires a filtered recalculation of the whole load to
 * match the narrower one.
 */
#include "log_fixture.h"

#include "report/chart_series.h"
#include "session/analysis_run.h"
#include "session/recalculation.h"
#include "tables/address.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

// One mebibyte, 1024 × 1024 bytes; the cost case uses it both as the size of each record and as
// the byte unit, so each record counts as exactly one unit.
constexpr int64_t kMb = 1048576;

// Copies the chart's points in index order so two charts, or a chart and an expected list, compare
// with a single EXPECT_EQ.
std::vector<ChartPoint> points(const ChartSeries& chart) {
    std::vector<ChartPoint> out;
    for (int i = 0; i < chart.pointCount(); ++i)
        out.push_back(chart.pointAt(i));
    return out;
}

class Recalculation : public ::testing::Test {
protected:
    // All three tables must be open: recalculate reads the log and refills both summaries, and
    // with the log closed it does nothing. The default period of 1 to 7 March 2004 gives the seven
    // days the week-chart case relies on for its seven divisions.
    Recalculation() {
        for (RecordTable* t : {&ws.mLog, &ws.mSrc, &ws.mDst})
            t->open();
        setPeriod(day(2004, 3, 1), day(2004, 3, 7));
    }

    // recalculate takes its period from these two fields; a one-day case sets both to the same
    // day.
    void setPeriod(DateTime first, DateTime last) {
        ws.state.firstDay = first;
        ws.state.lastDay = last;
    }

    // Fills only time, both addresses, the protocol and the two byte counts of a full-width row;
    // every other field stays an empty cell. Addresses go in as the integers ip() makes of dotted
    // text, and summaryRows shows them as text again.
    void addRecord(DateTime time, std::string_view src, std::string_view dst, int64_t received,
                   int64_t sent) {
        std::vector<Cell> row(LogField::Count);
        row[LogField::Time] = Cell::real(time);
        row[LogField::Src_IP] = Cell::integer(ip(src));
        row[LogField::Dst_IP] = Cell::integer(ip(dst));
        row[LogField::Proto] = Cell::text("TCP");
        row[LogField::Recv] = Cell::integer(received);
        row[LogField::Send] = Cell::integer(sent);
        ws.mLog.appendRow(row);
    }

    // The cases below pair the callback with inputs.viewFilterOn, after which the log reports
    // rowFilterOn().
    void filterBy(std::function<bool(const RecordTable&, RowId)> accepts) {
        ws.mLog.setFilterCallback(std::move(accepts));
    }

    // Default inputs leave the view filter off, so every record of the period is summed.
    RecalcResult recalc(RecalcInputs inputs = {}) { return recalculate(ws, chart, inputs, feedback); }

    RegionalGuard regionalGuard;
    // Collects every status message in order, so a case can check the last few.
    RecordingFeedback feedback;
    Workspace ws;
    ChartSeries chart;
};

// The chart gets one point first so that its unchanged count shows the run left it alone.
TEST_F(Recalculation, DoesNothingWhileTheTrafficTableIsClosed) {
    ws.mLog.close();
    chart.setDivisions(7);
    chart.addPoint(5, 6, 1, 0);
    const RecalcResult r = recalc();
    EXPECT_FALSE(r.ran);
    EXPECT_EQ(r.statusText, "");
    EXPECT_TRUE(feedback.statuses.empty());
    EXPECT_EQ(chart.pointCount(), 1);
}

TEST_F(Recalculation, ReportsTheCountWithoutSeparatorsAndTheElapsedTime) {
    // One day, so all 12345 records, spread over it in steps of 1/12345 of a day, fall inside the
    // period.
    setPeriod(day(2004, 3, 1), day(2004, 3, 1));
    int64_t received = 0;
    {
        // Sources cycle over 7 addresses and destinations over 5, giving the counts 7 and 5
        // checked below; received sums to 0 + 1 + ... + 12344 = 76193340, and sent is one byte per
        // record, 12345.
        RowBatch batch(ws.mLog);
        for (int i = 0; i < 12345; ++i) {
            batch.setReal(LogField::Time, day(2004, 3, 1) + double(i) / 12345);
            batch.setInt(LogField::Src_IP, ip("10.0.0.1") + i % 7);
            batch.setInt(LogField::Dst_IP, ip("10.0.1.1") + i % 5);
            batch.setInt(LogField::Recv, i);
            batch.setInt(LogField::Send, 1);
            received += i;
            batch.endRow();
        }
    }
    const RecalcResult r = recalc();

    EXPECT_TRUE(r.ran);
    // The count is plain digits with no group separators, and the elapsed time is minutes, seconds
    // and milliseconds with a comma before the milliseconds.
    EXPECT_EQ(r.recordCountText, "12345");
    EXPECT_TRUE(std::regex_match(r.elapsedText, std::regex(R"(\d\d:\d\d,\d\d\d)"))) << r.elapsedText;
    EXPECT_EQ(r.statusText, "Пересчет данных выполнен!");
    EXPECT_EQ(ws.totals.received, double(received));
    EXPECT_EQ(ws.totals.sent, 12345.0);
    EXPECT_EQ(ws.totals.sourceCount, 7);
    EXPECT_EQ(ws.totals.destinationCount, 5);
    // Only the last three statuses are fixed; earlier progress messages are not checked.
    const std::vector<std::string> tail(feedback.statuses.end() - 3, feedback.statuses.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Формирование итогового отчета.", "Формирование графика.",
                                              "Пересчет данных выполнен!"}));
}

TEST_F(Recalculation, DayCountFollowsTheOrderOfTheTable) {
    // Sorted by Recv the records of 10.0.0.1 come on 1, 2 and again 1 March: three changes of day.
    setPeriod(day(2004, 3, 1), day(2004, 3, 2));
    addRecord(at(2004, 3, 1, 10, 0, 0), "10.0.0.1", "10.0.0.9", 1024, 0);
    addRecord(at(2004, 3, 1, 11, 0, 0), "10.0.0.1", "10.0.0.9", 3072, 0);
    addRecord(at(2004, 3, 2, 10, 0, 0), "10.0.0.1", "10.0.0.9", 2048, 0);

    // In time order the record days are 1, 1 and 2 March, so the last day is 2 March and the last
    // field 2; received is 1024 + 3072 + 2048 = 6144.
    recalc();
    EXPECT_EQ(summaryRows(ws.mSrc),
              (std::vector<SummaryRow>{{"10.0.0.1", 6144, 0, 3, day(2004, 3, 2), 6144, 2}}));

    // Ascending by Recv gives 1024 (1 March), 2048 (2 March), 3072 (1 March), so the last day
    // becomes 1 March and the last field 3.
    ws.mLog.sortByField(LogField::Recv, false);
    recalc();
    EXPECT_EQ(summaryRows(ws.mSrc),
              (std::vector<SummaryRow>{{"10.0.0.1", 6144, 0, 3, day(2004, 3, 1), 6144, 3}}));
    EXPECT_EQ(summaryRows(ws.mDst),
              (std::vector<SummaryRow>{{"10.0.0.9", 6144, 0, 3, day(2004, 3, 1), 6144, 3}}));
    // The chart still sums by day, and the table is left in order of time.
    EXPECT_EQ(points(chart), (std::vector<ChartPoint>{{4, 0, day(2004, 3, 1), kNoPriceMarker},
                                                      {2, 0, day(2004, 3, 2), kNoPriceMarker}}));
    // After summing in Recv order the log is back in time order with its first row current.
    EXPECT_EQ(ws.mLog.sortField(), LogField::Time);
    EXPECT_EQ(ws.mLog.currentRow(), RowId(0));
}

TEST_F(Recalculation, AClickOnAWeekChartNarrowsToTheFourthDayInTenMinuteSteps) {
    // One record a day at 12:05, each to its own destination 10.0.0.(d+1), with d × 1024 bytes
    // received, so 4 March carries 4096 bytes.
    for (int d = 1; d <= 7; ++d)
        addRecord(at(2004, 3, d, 12, 5, 0), "10.0.0.1", "10.0.0." + std::to_string(d + 1), 1024 * d, 0);
    recalc();
    ASSERT_EQ(chart.mode(), ChartMode::Day);
    ASSERT_EQ(chart.divisions(), 7);
    // Division 3 is the fourth day; it shows 4 for the 4096 bytes received that day.
    EXPECT_EQ(chart.receivedAt(3), 4);

    // A left click at x 350 of a 700-wide chart of 7 divisions lands at 3.5 divisions, inside
    // division 3, so it chooses 4 March.
    const ChartClick click =
        chartClick(MouseButton::Left, 350, 700, ws.state.firstDay, ws.state.lastDay, 0, chart.divisions());
    ASSERT_EQ(click.action, ChartClick::Action::ChooseDay);
    ASSERT_EQ(click.day, int64_t(day(2004, 3, 4)));
    // Keeps only rows whose whole-day part of Time equals the chosen day, the single record of 4
    // March.
    filterBy([d = click.day](const RecordTable& t, RowId r) {
        return wholeDays(t.realAt(r, LogField::Time)) == d;
    });
    // Passing the chosen day narrows the chart to ten-minute steps: 24 × 6 = 144 divisions, and
    // the 12:05 record lands in slot 12 × 6 = 72 with its full 4096 bytes.
    RecalcInputs inputs;
    inputs.viewFilterOn = true;
    inputs.day = click.day;
    const RecalcResult r = recalc(inputs);

    EXPECT_EQ(r.recordCountText, "1");
    EXPECT_EQ(chart.mode(), ChartMode::TenMinute);
    EXPECT_EQ(chart.divisions(), 144);
    EXPECT_EQ(chart.style(), ChartStyle::Line);
    EXPECT_EQ(chart.dataColumns(), 145);
    ASSERT_EQ(chart.pointCount(), 144);
    EXPECT_EQ(chart.receivedAt(72), 4096);
    EXPECT_EQ(summaryRows(ws.mDst),
              (std::vector<SummaryRow>{{"10.0.0.5", 4096, 0, 1, day(2004, 3, 4), 4096, 1}}));
    EXPECT_TRUE(ws.mLog.rowFilterOn());

    // The next click on the narrowed chart sets the time of day instead.
    EXPECT_EQ(chartClick(MouseButton::Right, 540, 720, ws.state.firstDay, ws.state.lastDay, click.day, 144),
              (ChartClick{ChartClick::Action::MoveEnd, 108, 0}));
}

// A filter that rejects every row still lets the run finish: the summaries stay empty and the
// totals are zero but marked built, while the chart is empty yet keeps one point for each of the
// seven days.
TEST_F(Recalculation, AFilterThatAcceptsNothingGivesEmptyResults) {
    addRecord(at(2004, 3, 2, 10, 0, 0), "10.0.0.1", "10.0.0.9", 5000, 10);
    filterBy([](const RecordTable&, RowId) { return false; });
    RecalcInputs inputs;
    inputs.viewFilterOn = true;
    const RecalcResult r = recalc(inputs);

    EXPECT_EQ(r.recordCountText, "0");
    EXPECT_EQ(ws.mSrc.storedRows(), 0u);
    EXPECT_EQ(ws.mDst.storedRows(), 0u);
    EXPECT_EQ(ws.totals.sourceCount, 0);
    EXPECT_EQ(ws.totals.received, 0.0);
    EXPECT_TRUE(ws.totals.built);
    EXPECT_TRUE(chart.isEmpty());
    EXPECT_EQ(chart.pointCount(), 7);
}

TEST_F(Recalculation, CostFollowsThePricesAndCurrencyOfTheCurrentFilterSet) {
    // One filter set whose Traf is traf::kReceived and whose currency is "$"; moveFirst makes it
    // current so its ID can be read back.
    setPeriod(day(2004, 3, 15), day(2004, 3, 15));
    ws.mPrice.open();
    std::vector<Cell> set(FilterField::Count);
    set[FilterField::Name] = Cell::text("office");
    set[FilterField::Traf] = Cell::integer(traf::kReceived);
    set[FilterField::Curr] = Cell::text("$");
    ws.mFilter.appendRow(set);
    ws.mFilter.moveFirst();
    const int64_t id = ws.filterSets.currentId();
    // Two price periods for that set, midnight to 08:00 at 1.0 and 08:00 to midnight at 2.0;
    // narrowPrices then limits the price table to the current set's rows.
    ws.mPrice.appendRow({Cell::integer(id), Cell::real(encodeTime(0, 0, 0)), Cell::real(encodeTime(8, 0, 0)),
                         Cell::real(1.0)});
    ws.mPrice.appendRow({Cell::integer(id), Cell::real(encodeTime(8, 0, 0)), Cell::real(encodeTime(0, 0, 0)),
                         Cell::real(2.0)});
    ws.filterSets.narrowPrices();
    // One megabyte at 07:30 in the first period and one at 09:15 in the second, so the cost is 1 ×
    // 1.0 + 1 × 2.0 = 3, shown with two decimals after a comma and the currency, padded to a fixed
    // width.
    addRecord(at(2004, 3, 15, 7, 30, 0), "10.0.0.1", "10.0.0.9", kMb, 0);
    addRecord(at(2004, 3, 15, 9, 15, 0), "10.0.0.1", "10.0.0.9", kMb, 0);

    RecalcInputs inputs;
    inputs.byteUnit = kMb;
    const RecalcResult r = recalc(inputs);
    EXPECT_EQ(r.chart.costText, "        3,00$");
    EXPECT_EQ(chart.costAt(44), 1.0 * kMb);
    EXPECT_EQ(chart.costAt(55), 2.0 * kMb);
}

// The first two cases are stored sets whose Curr comes back as given; in the last two the name
// equals the folder joined with the mask, with either separator, and the currency is empty
// although Curr holds "0".
TEST(CurrentCurrency, IsTheSetsTextButNoneForAFileChosenByHand) {
    struct Case {
        const char* name;
        const char* path;
        const char* mask;
        const char* curr;
        const char* currency;
    };
    const Case cases[] = {
        {"office", "/logs", "pack%Y%m%d.txt", "р.", "р."},
        {"office", "/logs", "pack%Y%m%d.txt", "0", "0"}, // a stored set keeps whatever it was given
        {"/logs/single.log", "/logs", "single.log", "0", ""},
        {"C:\\logs\\single.log", "C:\\logs", "single.log", "0", ""},
    };
    for (const Case& c : cases) {
        // A fresh table per case, so currentCurrency first sees no current row at all.
        RecordTable filters(filterSchema());
        filters.open();
        EXPECT_EQ(currentCurrency(filters), "") << "no current set";
        std::vector<Cell> set(FilterField::Count);
        set[FilterField::Name] = Cell::text(c.name);
        set[FilterField::Path] = Cell::text(c.path);
        set[FilterField::Mask] = Cell::text(c.mask);
        set[FilterField::Curr] = Cell::text(c.curr);
        filters.appendRow(set);
        filters.moveFirst();
        EXPECT_EQ(currentCurrency(filters), c.currency) << c.name;
    }
}

// --- the same summaries as an analysis of only the accepted records ---------------------------------------

struct LoggedRecord {
    // The callback in the parameterized case rebuilds these fields in this order from a stored
    // row.
    int dayOfMonth;
    int hour;
    std::string src, dst;
    int64_t sent, received;
};

// Three January days, four blocks a day, five records a block, over four sources and three
// destinations.
std::vector<LoggedRecord> loggedRecords() {
    std::vector<LoggedRecord> out;
    // Fixed seed, so every run generates the same 60 records (3 days × 4 blocks × 5).
    uint32_t x = 12345;
    for (int d = 1; d <= 3; ++d)
        for (int hour : {9, 11, 13, 15})
            for (int i = 0; i < 5; ++i) {
                // A 32-bit linear congruential step wrapping modulo 2^32; the shift below drops
                // the low bits, which such a step cycles through with short periods.
                x = x * 1103515245u + 12345u;
                const uint32_t v = x >> 8;
                // Source and destination come from different parts of v (v % 4 and v / 4 % 3);
                // sent ranges from 1 to 1000 and received from 7 to 14004 in steps of 3, so the
                // "large records" filter keeps only part of them.
                out.push_back({d, hour, "10.0.0." + std::to_string(1 + v % 4),
                               "192.168.0." + std::to_string(1 + v / 4 % 3), int64_t(v % 1000 + 1),
                               int64_t(v % 5000 * 3 + 7)});
            }
    return out;
}

// Writes one file per day, p20040101.txt to p20040103.txt, matching the mask the analysis runs
// use. Each block is a time header, one line per record of that day and hour (protocol, source
// with port 1025, destination with port 80, sent, then received), and a blank line. A day with no
// accepted records still gets a file of headers only.
void writeLogs(const fs::path& folder, const std::vector<LoggedRecord>& records) {
    for (int d = 1; d <= 3; ++d) {
        std::vector<std::string> lines;
        for (int hour : {9, 11, 13, 15}) {
            char headerLine[48];
            std::snprintf(headerLine, sizeof headerLine, "--- Time: 2004-01-%02d %02d:00:00", d, hour);
            lines.emplace_back(headerLine);
            for (const LoggedRecord& r : records)
                if (r.dayOfMonth == d && r.hour == hour)
                    lines.push_back(" TCP " + r.src + " 1025 " + r.dst + " 80 " + std::to_string(r.sent) +
                                    " " + std::to_string(r.received));
            lines.emplace_back();
        }
        char name[32];
        std::snprintf(name, sizeof name, "p200401%02d.txt", d);
        writeLogFile(folder / name, lines);
    }
}

// The instantiation turns the spaces in what into underscores for the test name.
struct FilterCase {
    const char* what;
    std::function<bool(const LoggedRecord&)> accepts;
};

class RecalculationAgainstAnalysis : public ::testing::TestWithParam<FilterCase> {
protected:
    RegionalGuard regionalGuard;
    TempDir dir;
    RecordingFeedback feedback;
};

TEST_P(RecalculationAgainstAnalysis, GivesTheSummariesOfAnAnalysisOfTheAcceptedRecordsOnly) {
    const std::vector<LoggedRecord> all = loggedRecords();
    std::vector<LoggedRecord> accepted;
    for (const LoggedRecord& r : all)
        if (GetParam().accepts(r)) accepted.push_back(r);
    // The predicate must keep some but not all records, or the two loads would not differ.
    ASSERT_FALSE(accepted.empty());
    ASSERT_LT(accepted.size(), all.size());
    writeLogs(dir.path() / "all", all);
    writeLogs(dir.path() / "accepted", accepted);
    RunSettings settings;
    settings.resolv = false;
    const DateTime first = day(2004, 1, 1), last = day(2004, 1, 3);

    Workspace whole;
    runAnalysis(whole, {"all", dir.str() + "\\all", "p%Y%m%d.txt", "", ""}, first, last, settings, feedback);
    // Rebuilds a LoggedRecord from the stored row: day and hour from the decoded Time, addresses
    // formatted back to dotted text, and Send and Recv as sent and received. This lets one
    // predicate judge table rows exactly as it judged the generated records.
    whole.mLog.setFilterCallback([accepts = GetParam().accepts](const RecordTable& t, RowId row) {
        CivilDate date;
        CivilTime time;
        decodeDateTime(t.realAt(row, LogField::Time), date, time);
        return accepts({date.day, time.hour, formatAddress(t.intAt(row, LogField::Src_IP)),
                        formatAddress(t.intAt(row, LogField::Dst_IP)), t.intAt(row, LogField::Send),
                        t.intAt(row, LogField::Recv)});
    });
    ChartSeries wholeChart;
    RecalcInputs inputs;
    inputs.viewFilterOn = true;
    const RecalcResult r = recalculate(whole, wholeChart, inputs, feedback);

    Workspace only;
    runAnalysis(only, {"accepted", dir.str() + "\\accepted", "p%Y%m%d.txt", "", ""}, first, last, settings,
                feedback);
    // The narrow load holds exactly the accepted records, so any difference below comes from the
    // filtering in recalculate.
    ASSERT_EQ(only.mLog.storedRows(), accepted.size());

    EXPECT_EQ(r.recordCountText, std::to_string(accepted.size()));
    EXPECT_EQ(summaryRows(whole.mSrc), summaryRows(only.mSrc));
    EXPECT_EQ(summaryRows(whole.mDst), summaryRows(only.mDst));
    EXPECT_EQ(whole.totals.received, only.totals.received);
    EXPECT_EQ(whole.totals.sent, only.totals.sent);
    EXPECT_EQ(whole.totals.sourceCount, only.totals.sourceCount);
    EXPECT_EQ(whole.totals.destinationCount, only.totals.destinationCount);

    // And the chart of the narrowed table is the chart of those records alone.
    ChartSeries onlyChart;
    // Unfiltered, with default inputs; its points must equal those of the filtered whole load.
    recalculate(only, onlyChart, {}, feedback);
    EXPECT_EQ(points(wholeChart), points(onlyChart));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, RecalculationAgainstAnalysis,
    ::testing::Values(
        FilterCase{"one destination", [](const LoggedRecord& r) { return r.dst == "192.168.0.2"; }},
        FilterCase{"one source", [](const LoggedRecord& r) { return r.src == "10.0.0.3"; }},
        FilterCase{"time window", [](const LoggedRecord& r) { return r.hour > 10 && r.hour < 14; }},
        FilterCase{"one day", [](const LoggedRecord& r) { return r.dayOfMonth == 2; }},
        FilterCase{"large records", [](const LoggedRecord& r) { return r.received > 7000; }}),
    [](const ::testing::TestParamInfo<FilterCase>& info) {
        // Test-framework parameter names allow only letters, digits and underscores, so spaces
        // become underscores.
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

} // namespace
} // namespace vdx::test
