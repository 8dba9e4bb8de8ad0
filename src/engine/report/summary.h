#pragma once

#include <cstdint>

namespace vdx {

class Accumulator;
class Feedback;
class RecordTable;

/// Totals, address counts and maxima of the last summary build.
struct SummaryTotals {
    double received = 0; ///< over destination entries only: each record counts once
    double sent = 0;
    int sourceCount = 0;
    int destinationCount = 0;
    double maxReceived = 0;
    double maxSent = 0;
    double maxSum = 0;
    /// False after a reset, until the next build: the read-outs then show "нет".
    bool built = false;
};

/// Empties both summary tables, the accumulator and the totals.
void resetSummaries(RecordTable& src, RecordTable& dst, Accumulator& accumulator, SummaryTotals& totals);

/// Appends one summary row per accumulator entry, bucket by bucket, to src or dst by side, and
/// computes the totals, counts and maxima.
void buildSummaryReport(const Accumulator& accumulator, RecordTable& src, RecordTable& dst,
                        SummaryTotals& totals, Feedback& feedback);

} // namespace vdx
