// libFuzzer target for the log readers on arbitrary line ends: a log ends its lines with CR LF, a
// lone LF or a lone CR, mixed as a copying tool left them. The line reader must hand out exactly the
// lines between those ends, and both log parsers must read the file as they read the same lines
// ended by CR LF, LF or CR throughout: the same rows, messages, marks and failure.
//
// The first input byte chooses the run as for the other log targets; the rest is the file.

#include "fuzz_input.h"
#include "ingest/host_log_parser.h"
#include "ingest/line_reader.h"
#include "ingest/traffic_log_parser.h"

#include <string>
#include <string_view>
#include <vector>

using namespace vdx;

namespace {

// The lines of a file as its ends delimit them; a last line without an end counts when not empty.
std::vector<std::string_view> splitLines(std::string_view file) {
    std::vector<std::string_view> lines;
    while (!file.empty()) {
        const size_t stop = file.find_first_of("\r\n");
        if (stop == std::string_view::npos) {
            lines.push_back(file);
            break;
        }
        lines.push_back(file.substr(0, stop));
        const bool pair = file[stop] == '\r' && stop + 1 < file.size() && file[stop + 1] == '\n';
        file.remove_prefix(stop + (pair ? 2 : 1));
    }
    return lines;
}

std::string joined(const std::vector<std::string_view>& lines, std::string_view end) {
    std::string out;
    for (std::string_view line : lines)
        out.append(line).append(end);
    return out;
}

void checkLineReader(std::string_view content, const std::vector<std::string_view>& expected) {
    fuzz::writeScratch(content);
    LineReader reader;
    if (!reader.open(fuzz::scratchPath())) fuzz::violated("the scratch file does not open");
    std::string_view line;
    size_t n = 0;
    while (reader.next(line)) {
        if (n >= expected.size() || line != expected[n]) fuzz::violated("the reader's lines differ");
        ++n;
    }
    if (n != expected.size()) fuzz::violated("the reader missed lines");
    if (reader.consumed() != content.size()) fuzz::violated("the reader did not consume the whole file");
}

template <class Parse>
void checkParser(const fuzz::RunChoice& choice, std::string_view content,
                 const std::vector<std::string_view>& lines, Parse parse, RecordTable Workspace::*table) {
    fuzz::QuietFeedback feedback;
    Workspace& ws = fuzz::emptiedWorkspace(0);
    const fuzz::Outcome outcome = fuzz::parseContent(ws, feedback, choice, content, parse);
    for (std::string_view end : {"\r\n", "\n", "\r"}) {
        Workspace& same = fuzz::emptiedWorkspace(1);
        const fuzz::Outcome sameOutcome =
            fuzz::parseContent(same, feedback, choice, joined(lines, end), parse);
        if (!fuzz::sameOutcome(outcome, sameOutcome) || !fuzz::sameRows(ws.*table, same.*table))
            fuzz::violated("the line ends changed what a parser read");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fuzz::RunChoice choice = fuzz::chooseRun(data[0]);
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string_view> lines = splitLines(content);

    checkLineReader(content, lines);
    checkParser(choice, content, lines, parseTrafficLog, &Workspace::mLog);
    checkParser(choice, content, lines, parseHostLog, &Workspace::mHttp);
    return 0;
}
