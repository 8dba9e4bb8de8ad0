/*
 * Turns the accumulator's per-address entries into rows of the source and destination summary
 * tables and keeps the totals the read-outs show. resetSummaries empties everything a build reads
 * or writes. buildSummaryReport then walks every bucket, appends each entry to one table by its
 * side, and marks the totals built. The received and sent totals add destination entries only,
 * while the maxima take both sides.
 */
#include "summary.h"

#include "accumulator.h"
#include "platform/feedback.h"
#include "present/rounding.h"
#include "tables/record_table.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vdx {

namespace {

// Caps a count at the largest 32-bit signed value: 3000000000 becomes 2147483647.
Cell count32(uint32_t n) {
    return Cell::integer(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

} // namespace

void resetSummaries(RecordTable& src, RecordTable& dst, Accumulator& accumulator, SummaryTotals& totals) {
    dst.clearRows();
    src.clearRows();
    totals = SummaryTotals{};
    accumulator.reset();
}

void buildSummaryReport(const Accumulator& accumulator, RecordTable& src, RecordTable& dst,
                        SummaryTotals& totals, Feedback& feedback) {
    // Only the sums and counts restart here. The maxima keep what they held, so they start from
    // zero only after resetSummaries.
    totals.received = totals.sent = 0;
    totals.sourceCount = totals.destinationCount = 0;
    feedback.setProgressRange(Feedback::Bar::Step, 240);
    feedback.setProgress(Feedback::Bar::Step, 0);
    feedback.showStatus("Формирование итогового отчета.");

    for (int b = 0; b < Accumulator::kBuckets; ++b) {
        for (const Accumulator::Entry& e : accumulator.bucket(b)) {
            // An entry with a zero count ends its bucket; no entry after it is read.
            if (e.count == 0) break;
            const double sum = e.received + e.sent;
            // The sums are whole numbers; one beyond the 64-bit fields is shown as their largest
            // value, and a count beyond the 32-bit fields as theirs, rather than ending the run.
            const Cell row[] = {Cell::integer(e.address),
                                Cell::integer(roundHalfEven(e.received)),
                                Cell::integer(roundHalfEven(e.sent)),
                                count32(e.count),
                                Cell::real(e.lastDay),
                                Cell::integer(roundHalfEven(sum)),
                                count32(e.dayCount)};
            if (e.side == Side::Source) {
                ++totals.sourceCount;
                src.appendRow(row);
            } else {
                ++totals.destinationCount;
                dst.appendRow(row);
                totals.received += e.received;
                totals.sent += e.sent;
            }
            if (e.received > totals.maxReceived) totals.maxReceived = e.received;
            if (e.sent > totals.maxSent) totals.maxSent = e.sent;
            if (sum > totals.maxSum) totals.maxSum = sum;
            feedback.pump();
        }
        // Progress moves on every sixteenth bucket (0, 16, 32 ...), measured against the range of
        // 240 set above.
        if (b % 16 == 0) feedback.setProgress(Feedback::Bar::Step, b);
    }
    totals.built = true;
    feedback.setProgress(Feedback::Bar::Step, 0);
    feedback.refreshMemoryReadout();
}

} // namespace vdx
