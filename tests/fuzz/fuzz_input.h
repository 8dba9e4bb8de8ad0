#pragma once

// Shared by the log-parser fuzz targets: the first input byte chooses how the parser is run, the
// rest is the log file, written to one scratch file per process because the parsers read by path.
//
// Besides the sanitizers, each target checks one property that holds for every input: the
// parsers collapse runs of spaces before they read fields, so the same file with the spaces of
// its field text doubled must give the same rows, messages and marks.
//
// First byte b:
//   bit 0      whole-file mode (the period is then ignored by the parser)
//   bits 1-3   first day = 2004-01-01 + that many days
//   bits 4-6   last day = first day + that value - 3 (so -3 to +4 days: reversed periods too)
// Printable choices used by the seed corpus: '8' the one day 2004-01-05, '9' whole file,
// 'H' 2004-01-05 to 2004-01-06, '(' the reversed period 2004-01-05 to 2004-01-04.

#include "platform/feedback.h"
#include "session/workspace.h"
#include "tables/datetime.h"
#include "tables/record_table.h"
#include "tables/schema.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace vdx::fuzz {

/// Feedback that does nothing and never asks for a stop.
class QuietFeedback : public Feedback {
public:
    QuietFeedback() { setStopFlag(false); }
    void pause(int) override {}
};

struct RunChoice {
    bool wholeFile = false;
    DateTime firstDay = 0;
    DateTime lastDay = 0;
};

inline RunChoice chooseRun(uint8_t b) {
    RunChoice c;
    c.wholeFile = (b & 1) != 0;
    c.firstDay = encodeDate(2004, 1, 1) + ((b >> 1) & 7);
    c.lastDay = c.firstDay + ((b >> 4) & 7) - 3;
    return c;
}

/// The path of this process's scratch file, made once and removed at exit.
inline const std::string& scratchPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string templ = std::string(dir && *dir ? dir : "/tmp") + "/vdx-fuzz-XXXXXX";
        const int fd = ::mkstemp(templ.data());
        if (fd < 0) std::abort();
        ::close(fd);
        static std::string removeAtExit;
        removeAtExit = templ;
        std::atexit([] { ::unlink(removeAtExit.c_str()); });
        return templ;
    }();
    return path;
}

inline void writeScratch(std::string_view content) {
    std::FILE* f = std::fopen(scratchPath().c_str(), "wb");
    if (!f) std::abort();
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f) != content.size()) std::abort();
    std::fclose(f);
}

/// One of a few workspaces kept for the whole fuzzing run, emptied for the next input: making a
/// workspace costs many times more than parsing a small file, so a fresh one per input would leave
/// the fuzzer little time for the parsers. Emptied, it is as a new one to the parsers.
inline Workspace& emptiedWorkspace(int slot) {
    static Workspace spaces[4];
    Workspace& ws = spaces[slot];
    for (RecordTable* t : {&ws.mLog, &ws.mHttp, &ws.mSrc, &ws.mDst})
        t->clearRows();
    ws.accumulator.reset();
    ws.totals = SummaryTotals{};
    AnalysisState fresh;
    fresh.log = &ws.mLog;
    fresh.http = &ws.mHttp;
    fresh.accumulator = &ws.accumulator;
    ws.state = std::move(fresh);
    return ws;
}

/// Sets up the run-wide state the parsers read, as an analysis run does before its file walk.
inline void prepareRun(Workspace& ws, Feedback& feedback, const RunChoice& choice) {
    ws.mLog.open();
    ws.mHttp.open();
    ws.mSrc.open();
    ws.mDst.open();
    ws.accumulator.prepare();
    ws.state.firstDay = choice.firstDay;
    ws.state.lastDay = choice.lastDay;
    ws.state.today = choice.lastDay;
    ws.state.wholeFile = choice.wholeFile;
    ws.state.cpuUsage = 10;
}

/// The file with every space doubled in the part of each line that spacing() gives (start offset
/// into the line, or nullopt to keep the line as it is). Lines end where the readers end them (CR LF,
/// LF or a lone CR), and the line ends stay as they are.
inline std::string doubleSpaces(std::string_view file,
                                const std::function<std::optional<size_t>(std::string_view)>& spacing) {
    std::string out;
    out.reserve(file.size() * 2);
    while (!file.empty()) {
        const size_t stop = file.find_first_of("\r\n");
        const std::string_view line = file.substr(0, stop);
        size_t endLength = 0;
        if (stop != std::string_view::npos)
            endLength = file[stop] == '\r' && stop + 1 < file.size() && file[stop + 1] == '\n' ? 2 : 1;
        const std::string_view end =
            stop == std::string_view::npos ? std::string_view() : file.substr(stop, endLength);
        file.remove_prefix(stop == std::string_view::npos ? file.size() : stop + endLength);
        const std::optional<size_t> from = spacing(line);
        for (size_t i = 0; i < line.size(); ++i) {
            out += line[i];
            if (from && i >= *from && line[i] == ' ') out += ' ';
        }
        out += end;
    }
    return out;
}

/// What one parse left behind.
struct Outcome {
    std::optional<std::string> failure;
    std::vector<std::string> errors;
    bool macSeen = false;
    bool tosSeen = false;
};

/// Runs a parser over content in a fresh state; rows stay in ws.
template <class Parse>
Outcome parseContent(Workspace& ws, Feedback& feedback, const RunChoice& choice, std::string_view content,
                     Parse parse) {
    writeScratch(content);
    prepareRun(ws, feedback, choice);
    Outcome o;
    try {
        parse(scratchPath(), ws.state, feedback);
    } catch (const std::runtime_error& e) {
        // A failure that ends the run; the analysis reports its text.
        o.failure = failureText(e);
    }
    o.errors = ws.state.errors;
    o.macSeen = ws.state.macSeen;
    o.tosSeen = ws.state.tosSeen;
    return o;
}

/// True when both tables hold the same stored rows, field by field.
inline bool sameRows(const RecordTable& a, const RecordTable& b) {
    if (a.storedRows() != b.storedRows()) return false;
    for (RowId r = 0; r < a.storedRows(); ++r)
        for (int f = 0; f < a.fieldCount(); ++f) {
            if (a.isNullAt(r, f) != b.isNullAt(r, f)) return false;
            switch (a.field(f).type) {
            case FieldType::Text:
                if (a.textAt(r, f) != b.textAt(r, f)) return false;
                break;
            case FieldType::Double:
            case FieldType::DateTime:
            case FieldType::Date:
            case FieldType::Time:
                if (a.realAt(r, f) != b.realAt(r, f)) return false;
                break;
            default:
                if (a.intAt(r, f) != b.intAt(r, f)) return false;
            }
        }
    return true;
}

inline bool sameOutcome(const Outcome& a, const Outcome& b) {
    return a.failure == b.failure && a.errors == b.errors && a.macSeen == b.macSeen && a.tosSeen == b.tosSeen;
}

/// True when a stored date-time falls on a day of the period.
inline bool inPeriod(DateTime t, const RunChoice& choice) {
    const double day = std::floor(t);
    return day >= choice.firstDay && day <= choice.lastDay;
}

/// Stops the process in a way the fuzzer reports, with the broken rule named.
[[noreturn]] inline void violated(const char* rule) {
    std::fprintf(stderr, "invariant violated: %s\n", rule);
    std::abort();
}

} // namespace vdx::fuzz
