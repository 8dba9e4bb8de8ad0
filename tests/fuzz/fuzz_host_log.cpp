// libFuzzer target for the HTTP host-log parser: reads one file, checks it against the same file
// with the spaces of its request fields doubled, and checks that the rows it kept belong to the
// period and carry ports the store accepts.

#include "fuzz_input.h"
#include "ingest/host_log_parser.h"
#include "tables/schemas.h"

using namespace vdx;

namespace {

// The date and the time stand at fixed places; the request fields from character 20 on are read
// after runs of spaces are collapsed.
std::optional<size_t> requestSpacing(std::string_view) {
    return 19;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fuzz::RunChoice choice = fuzz::chooseRun(data[0]);
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::QuietFeedback feedback;

    Workspace& spaced = fuzz::emptiedWorkspace(0);
    const fuzz::Outcome spacedOutcome = fuzz::parseContent(
        spaced, feedback, choice, fuzz::doubleSpaces(content, requestSpacing), parseHostLog);
    Workspace& ws = fuzz::emptiedWorkspace(1);
    const fuzz::Outcome outcome = fuzz::parseContent(ws, feedback, choice, content, parseHostLog);
    if (!fuzz::sameOutcome(outcome, spacedOutcome) || !fuzz::sameRows(ws.mHttp, spaced.mHttp))
        fuzz::violated("doubled spaces in request fields changed the result");

    const RecordTable& http = ws.mHttp;
    for (RowId r = 0; r < http.storedRows(); ++r) {
        if (!choice.wholeFile && !fuzz::inPeriod(http.realAt(r, HttpField::Time), choice))
            fuzz::violated("host row outside period");
        for (int f : {HttpField::SrcPort, HttpField::DstPort}) {
            if (http.isNullAt(r, f)) continue;
            const int64_t port = http.intAt(r, f);
            if (port < 0 || port > 65535) fuzz::violated("port outside 0..65535");
        }
        // Labels shown for the codes must never come back empty.
        if (httpKindText(int(http.intAt(r, HttpField::tHttp))).empty() ||
            httpCompletionText(int(http.intAt(r, HttpField::tcHttp))).empty())
            fuzz::violated("empty code label");
    }
    // The host-log parser leaves the traffic-only marks alone.
    if (outcome.macSeen || outcome.tosSeen || ws.mLog.storedRows() != 0)
        fuzz::violated("host log touched the traffic state");
    return 0;
}
