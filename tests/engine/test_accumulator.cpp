#include "log_fixture.h"

#include "report/accumulator.h"
#include "report/summary.h"
#include "tables/address.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

TEST(AccumulatorBucket, IsTheExclusiveOrOfTheOctets) {
    const std::vector<std::pair<std::string_view, int>> cases = {
        {"10.0.0.1", 11}, {"10.0.1.0", 11}, {"192.168.1.1", 104}, {"1.1.1.1", 0}, {"255.0.0.0", 255}};
    for (const auto& [address, bucket] : cases)
        EXPECT_EQ(Accumulator::bucketOf(ip(address)), bucket) << address;
}

TEST(AccumulatorBucket, GrowsByFiveFreeEntriesWhenFull) {
    Accumulator acc;
    acc.prepare();
    ASSERT_EQ(acc.bucket(11).size(), 1u);
    // Seven distinct pairs of address and side, all in bucket 11.
    const std::vector<std::pair<std::string_view, Side>> pairs = {
        {"10.0.0.1", Side::Source},      {"10.0.0.1", Side::Destination}, {"10.0.1.0", Side::Source},
        {"10.1.0.0", Side::Source},      {"11.0.0.0", Side::Source},      {"0.11.0.0", Side::Source},
        {"0.0.11.0", Side::Destination},
    };
    const std::vector<size_t> lengths = {1, 6, 6, 6, 6, 6, 11};
    std::vector<size_t> seen;
    for (const auto& [address, side] : pairs) {
        acc.add(ip(address), side, day(2004, 1, 5), 1, 1);
        seen.push_back(acc.bucket(11).size());
    }
    EXPECT_EQ(seen, lengths);
    // A pair that is already there adds no entry.
    acc.add(ip("10.0.0.1"), Side::Source, day(2004, 1, 5), 1, 1);
    EXPECT_EQ(acc.bucket(11).size(), 11u);
}

struct DayCase {
    const char* what;
    std::vector<DateTime> days;
    int64_t dayCount;
    DateTime lastDay;
};

void PrintTo(const DayCase& c, std::ostream* os) {
    *os << c.what;
}

class AccumulatorDayCount : public ::testing::TestWithParam<DayCase> {};

TEST_P(AccumulatorDayCount, CountsChangesOfDayInArrivalOrder) {
    Workspace ws;
    RecordingFeedback feedback;
    ws.mSrc.open();
    ws.mDst.open();
    ws.accumulator.prepare();
    for (DateTime d : GetParam().days)
        ws.accumulator.add(ip("10.0.0.5"), Side::Source, d, 1, 1);
    buildSummaryReport(ws.accumulator, ws.mSrc, ws.mDst, ws.totals, feedback);

    ASSERT_EQ(ws.mSrc.storedRows(), 1u);
    EXPECT_EQ(ws.mSrc.intAt(0, SumField::CountDay), GetParam().dayCount);
    EXPECT_EQ(ws.mSrc.realAt(0, SumField::LastDay), GetParam().lastDay);
    EXPECT_EQ(ws.mSrc.intAt(0, SumField::Count), int64_t(GetParam().days.size()));
}

const DateTime D1 = day(2004, 1, 1), D2 = day(2004, 1, 2), D3 = day(2004, 1, 3);

INSTANTIATE_TEST_SUITE_P(Orders, AccumulatorDayCount,
                         ::testing::Values(DayCase{"one_day", {D1, D1}, 1, D1},
                                           DayCase{"return_to_an_earlier_day", {D1, D1, D2, D1}, 3, D1},
                                           DayCase{"ascending", {D1, D2, D3}, 3, D3},
                                           DayCase{"descending", {D3, D2}, 2, D2}),
                         [](const auto& info) { return std::string(info.param.what); });

class SummaryBuildTest : public ::testing::Test {
protected:
    SummaryBuildTest() {
        ws.mSrc.open();
        ws.mDst.open();
        ws.accumulator.prepare();
    }
    // Adds one traffic record the way the parser does: source first, then destination.
    void record(std::string_view src, std::string_view dst, double received, double sent, DateTime d = D1) {
        ws.accumulator.add(ip(src), Side::Source, d, received, sent);
        ws.accumulator.add(ip(dst), Side::Destination, d, received, sent);
    }
    void build() { buildSummaryReport(ws.accumulator, ws.mSrc, ws.mDst, ws.totals, feedback); }

    RegionalGuard regionalGuard;
    RecordingFeedback feedback;
    Workspace ws;
};

TEST_F(SummaryBuildTest, OneRecordGivesOneRowPerSide) {
    record("10.0.0.5", "10.0.0.9", 100, 20);
    build();

    EXPECT_EQ(summaryRows(ws.mSrc), (std::vector<SummaryRow>{{"10.0.0.5", 100, 20, 1, D1, 120, 1}}));
    EXPECT_EQ(summaryRows(ws.mDst), (std::vector<SummaryRow>{{"10.0.0.9", 100, 20, 1, D1, 120, 1}}));
    EXPECT_EQ(ws.totals.received, 100);
    EXPECT_EQ(ws.totals.sent, 20);
    EXPECT_EQ(ws.totals.sourceCount, 1);
    EXPECT_EQ(ws.totals.destinationCount, 1);
    EXPECT_TRUE(ws.totals.built);
    EXPECT_NE(std::find(feedback.statuses.begin(), feedback.statuses.end(), "Формирование итогового отчета."),
              feedback.statuses.end());
}

TEST_F(SummaryBuildTest, SumsBeyondTheirFieldsShowTheLargestValueInsteadOfEndingTheBuild) {
    record("10.0.0.5", "10.0.0.9", 5e18, 1);
    record("10.0.0.5", "10.0.0.9", 5e18, 2);
    build();
    const SummaryRow row{"10.0.0.5", INT64_MAX, 3, 2, D1, INT64_MAX, 1};
    EXPECT_EQ(summaryRows(ws.mSrc), std::vector<SummaryRow>{row});
    EXPECT_EQ(ws.totals.received, 1e19);
}

TEST_F(SummaryBuildTest, AddressesSharingABucketKeepSeparateRows) {
    record("10.0.0.1", "10.0.0.9", 100, 20);
    record("10.0.1.0", "10.0.0.9", 7, 3);
    record("10.0.0.1", "10.0.0.9", 1, 1, D2);
    build();

    EXPECT_EQ(summaryRows(ws.mSrc), (std::vector<SummaryRow>{{"10.0.0.1", 101, 21, 2, D2, 122, 2},
                                                             {"10.0.1.0", 7, 3, 1, D1, 10, 1}}));
    EXPECT_EQ(summaryRows(ws.mDst), (std::vector<SummaryRow>{{"10.0.0.9", 108, 24, 3, D2, 132, 2}}));
}

TEST_F(SummaryBuildTest, AddressOnBothSidesHasARowOnEachWithItsOwnBytes) {
    record("10.0.0.1", "10.0.0.2", 100, 10);
    record("10.0.0.2", "10.0.0.1", 7, 3);
    build();

    // Rows come bucket by bucket: 10.0.0.2 (bucket 8) before 10.0.0.1 (bucket 11).
    EXPECT_EQ(summaryRows(ws.mSrc), (std::vector<SummaryRow>{{"10.0.0.2", 7, 3, 1, D1, 10, 1},
                                                             {"10.0.0.1", 100, 10, 1, D1, 110, 1}}));
    EXPECT_EQ(summaryRows(ws.mDst), (std::vector<SummaryRow>{{"10.0.0.2", 100, 10, 1, D1, 110, 1},
                                                             {"10.0.0.1", 7, 3, 1, D1, 10, 1}}));
}

// Interleaved records: consecutive calls for the same pair and calls for other pairs between them.
TEST_F(SummaryBuildTest, InterleavedRecordsAreSummedUnderTheirOwnPair) {
    record("10.0.0.1", "10.0.0.7", 1, 0);
    record("10.0.0.1", "10.0.0.8", 2, 0);
    record("10.0.0.2", "10.0.0.7", 4, 0);
    record("10.0.0.1", "10.0.0.7", 8, 0);
    record("10.0.0.1", "10.0.0.7", 16, 0);
    build();

    EXPECT_EQ(summaryRows(ws.mSrc),
              (std::vector<SummaryRow>{{"10.0.0.2", 4, 0, 1, D1, 4, 1}, {"10.0.0.1", 27, 0, 4, D1, 27, 1}}));
    EXPECT_EQ(summaryRows(ws.mDst),
              (std::vector<SummaryRow>{{"10.0.0.8", 2, 0, 1, D1, 2, 1}, {"10.0.0.7", 29, 0, 4, D1, 29, 1}}));
}

TEST_F(SummaryBuildTest, TotalsCountDestinationsOnlyAndMaximaSpanBothSides) {
    record("10.0.0.1", "10.0.0.2", 100, 20);
    record("10.0.0.3", "10.0.0.2", 50, 5);
    record("10.0.0.2", "10.0.0.1", 7, 3);
    build();

    EXPECT_EQ(ws.totals.received, 157);
    EXPECT_EQ(ws.totals.sent, 28);
    EXPECT_EQ(ws.totals.sourceCount, 3);
    EXPECT_EQ(ws.totals.destinationCount, 2);
    EXPECT_EQ(ws.totals.maxReceived, 150); // 10.0.0.2 as destination
    EXPECT_EQ(ws.totals.maxSent, 25);
    EXPECT_EQ(ws.totals.maxSum, 175);
}

TEST_F(SummaryBuildTest, EmptyPassGivesZeroCountsAndAResetForgetsThem) {
    build();
    EXPECT_EQ(ws.mSrc.storedRows(), 0u);
    EXPECT_EQ(ws.mDst.storedRows(), 0u);
    EXPECT_EQ(ws.totals.sourceCount, 0);
    EXPECT_EQ(ws.totals.destinationCount, 0);
    EXPECT_EQ(ws.totals.received, 0);
    // Built with nothing ("0") is not the same as not built ("нет").
    EXPECT_TRUE(ws.totals.built);

    resetSummaries(ws.mSrc, ws.mDst, ws.accumulator, ws.totals);
    EXPECT_FALSE(ws.totals.built);
}

TEST_F(SummaryBuildTest, ResetEmptiesTheBucketsAndTheNextPassStartsAfresh) {
    record("10.0.0.1", "10.0.0.2", 100, 20);
    build();
    resetSummaries(ws.mSrc, ws.mDst, ws.accumulator, ws.totals);
    for (int b = 0; b < Accumulator::kBuckets; ++b)
        ASSERT_TRUE(ws.accumulator.bucket(b).empty()) << b;
    EXPECT_EQ(ws.mSrc.storedRows(), 0u);
    EXPECT_EQ(ws.totals.maxReceived, 0);

    ws.accumulator.prepare();
    for (int b = 0; b < Accumulator::kBuckets; ++b)
        ASSERT_EQ(ws.accumulator.bucket(b).size(), 1u) << b;
    record("10.0.0.1", "10.0.0.2", 5, 6);
    build();
    EXPECT_EQ(summaryRows(ws.mSrc), (std::vector<SummaryRow>{{"10.0.0.1", 5, 6, 1, D1, 11, 1}}));
    EXPECT_EQ(ws.totals.maxReceived, 5);
}

} // namespace
} // namespace vdx::test
