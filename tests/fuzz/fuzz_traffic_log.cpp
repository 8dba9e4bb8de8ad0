// libFuzzer target for the packet-log parser: reads one file four ways (with and without the
// one-pass reading of common record lines, with the spaces of its record lines doubled, and by
// reader threads in small chunks) and checks that all four agree, then builds the summaries from what it read
// and checks that the rows, the accumulator and the period agree.

#include "fuzz_input.h"
#include "ingest/traffic_log_parser.h"
#include "report/summary.h"
#include "tables/schemas.h"

#include <stdexcept>

using namespace vdx;

namespace {

int64_t countSum(const RecordTable& table) {
    int64_t n = 0;
    for (RowId r = 0; r < table.storedRows(); ++r)
        n += table.intAt(r, SumField::Count);
    return n;
}

// Spaces are doubled in lines that can only be record lines or ignored lines: block openers,
// notices and lines made only of spaces (one of them ends a block) keep their exact text.
std::optional<size_t> recordSpacing(std::string_view line) {
    if (line.find("--- ") != std::string_view::npos || line.find("Realtime") != std::string_view::npos)
        return std::nullopt;
    if (line.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fuzz::RunChoice choice = fuzz::chooseRun(data[0]);
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::QuietFeedback feedback;

    // Common record lines have a one-pass reading beside the general one; both must agree.
    Workspace& general = fuzz::emptiedWorkspace(0);
    general.state.onePassReading = false;
    const fuzz::Outcome generalOutcome =
        fuzz::parseContent(general, feedback, choice, content, parseTrafficLog);
    Workspace& spaced = fuzz::emptiedWorkspace(1);
    const fuzz::Outcome spacedOutcome = fuzz::parseContent(
        spaced, feedback, choice, fuzz::doubleSpaces(content, recordSpacing), parseTrafficLog);
    Workspace& ws = fuzz::emptiedWorkspace(2);
    const fuzz::Outcome outcome = fuzz::parseContent(ws, feedback, choice, content, parseTrafficLog);
    if (!fuzz::sameOutcome(outcome, generalOutcome) || !fuzz::sameRows(ws.mLog, general.mLog))
        fuzz::violated("the one-pass and the general reading of record lines differ");
    if (!fuzz::sameOutcome(outcome, spacedOutcome) || !fuzz::sameRows(ws.mLog, spaced.mLog))
        fuzz::violated("doubled spaces in record lines changed the result");
    // Reader threads, in chunks of 1 to 256 bytes chosen by the input: the same rows, errors and
    // failure, and the same sums.
    Workspace& threaded = fuzz::emptiedWorkspace(3);
    const auto readThreaded = [&](const std::string& path, AnalysisState& state, Feedback& fb) {
        state.readerThreads = 2;
        state.chunkBytes = 1 + data[size - 1];
        parseTrafficLog(path, state, fb);
    };
    const fuzz::Outcome threadedOutcome =
        fuzz::parseContent(threaded, feedback, choice, content, readThreaded);
    if (!fuzz::sameOutcome(outcome, threadedOutcome) || !fuzz::sameRows(ws.mLog, threaded.mLog))
        fuzz::violated("the reading by reader threads differs from the reading on one thread");
    if (outcome.failure) return 0;

    const RecordTable& log = ws.mLog;
    if (!choice.wholeFile)
        for (RowId r = 0; r < log.storedRows(); ++r)
            if (!fuzz::inPeriod(log.realAt(r, LogField::Time), choice))
                fuzz::violated("traffic row outside period");
    if (!outcome.macSeen)
        for (RowId r = 0; r < log.storedRows(); ++r)
            if (!log.textAt(r, LogField::Src_MAC).empty() || !log.textAt(r, LogField::Dst_MAC).empty())
                fuzz::violated("MAC stored without the MAC-seen mark");

    try {
        buildSummaryReport(ws.accumulator, ws.mSrc, ws.mDst, ws.totals, feedback);
    } catch (const std::runtime_error&) {
        // Sums beyond the 64-bit fields are refused by the store.
        return 0;
    }
    buildSummaryReport(threaded.accumulator, threaded.mSrc, threaded.mDst, threaded.totals, feedback);
    if (!fuzz::sameRows(ws.mSrc, threaded.mSrc) || !fuzz::sameRows(ws.mDst, threaded.mDst))
        fuzz::violated("the sums of the reader threads differ from those of one thread");
    // Every record is added once under its source and once under its destination.
    const auto rows = static_cast<int64_t>(log.storedRows());
    if (countSum(ws.mSrc) != rows) fuzz::violated("source counts differ from the record count");
    if (countSum(ws.mDst) != rows) fuzz::violated("destination counts differ from the record count");
    if (ws.totals.sourceCount != static_cast<int>(ws.mSrc.storedRows()) ||
        ws.totals.destinationCount != static_cast<int>(ws.mDst.storedRows()))
        fuzz::violated("address counts differ from the summary rows");
    for (const RecordTable* summary : {&ws.mSrc, &ws.mDst})
        for (RowId r = 0; r < summary->storedRows(); ++r) {
            const int64_t days = summary->intAt(r, SumField::CountDay);
            if (days < 1 || days > summary->intAt(r, SumField::Count))
                fuzz::violated("day count out of bounds");
            if (!choice.wholeFile && !fuzz::inPeriod(summary->realAt(r, SumField::LastDay), choice))
                fuzz::violated("summary last day outside period");
        }
    return 0;
}
