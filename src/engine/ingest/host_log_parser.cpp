/*
 * Parses HTTP host logs line by line into rows of the request table held in the shared analysis
 * state. Each line starts with a date and a time in fixed columns. The rest of the line is
 * normalized and split on spaces into three codes, the method, the host, an optional word, the
 * source and destination endpoints and the sent and received byte counts. Lines outside the period
 * are skipped, and the first line past its last day ends the file unless whole-file reading is on.
 * A bad field adds a text to the error list and drops the line; a bad date or time, an address out
 * of range or a store error ends the run.
 */
#include "host_log_parser.h"

#include "analysis_state.h"
#include "line_reader.h"
#include "log_text.h"
#include "platform/feedback.h"
#include "tables/address.h"
#include "tables/codepage.h"
#include "tables/record_table.h"

#include <cstdint>
#include <limits>

namespace vdx {
namespace {

using namespace logtext;

// An empty field gives an empty cell; text with bytes beyond ASCII is converted from code page
// 1251 to UTF-8 in scratch.
Cell textCell(std::string_view raw, std::string& scratch) {
    if (raw.empty()) return Cell();
    if (isAscii(raw)) return Cell::text(raw);
    scratch = cp1251ToUtf8(raw);
    return Cell::text(scratch);
}

// A decimal number that fits a 32-bit field.
bool parseCode(std::string_view text, int64_t& out) {
    return parseDecimalInt(text, out) && out >= std::numeric_limits<int32_t>::min() &&
           out <= std::numeric_limits<int32_t>::max();
}

// "address:port": the address is the text before the first ":", the port the text after it.
void splitEndpoint(std::string_view field, std::string_view& address, std::string_view& port) {
    const size_t colon = field.find(':');
    address = firstChars(field.substr(0, colon), 15);
    port = colon == std::string_view::npos ? std::string_view() : firstChars(field.substr(colon + 1), 6);
}

class HostLogParser {
public:
    HostLogParser(AnalysisState& state, Feedback& feedback) : m_st(state), m_fb(feedback) {}
    void parse(const std::string& path);

private:
    void readLine(std::string_view line);

    AnalysisState& m_st;
    Feedback& m_fb;
    LineReader m_reader;
    std::string m_normal, m_methodText, m_hostText;
    bool m_stopFile = false;
};

void HostLogParser::readLine(std::string_view line) {
    const std::string_view dateText = line.substr(0, 10);
    // A line of 11 characters or fewer gets an empty time text.
    const std::string_view timeText = line.size() > 11 ? line.substr(11, 8) : std::string_view();
    const auto date = parseLogDate(dateText, m_st.today);
    if (!date) throw RunFailure(badDateText(dateText));
    const auto time = parseLogTime(timeText);
    if (!time) throw RunFailure(badTimeText(timeText));
    // The first line dated after the period stops the reading of this file through m_stopFile, so
    // the lines after it are never looked at.
    if (!m_st.wholeFile) {
        if (*date > m_st.lastDay) {
            m_stopFile = true;
            return;
        }
        if (*date < m_st.firstDay) return;
    }

    std::string_view rest = normalize(line.size() > 19 ? line.substr(19) : std::string_view(), m_normal);
    std::string_view srcText, dstText;
    // srcText and dstText are captured by reference, so an error raised before the endpoints are
    // split reports them as empty.
    auto fail = [&](std::string_view number) {
        m_st.errors.push_back(lineError(dateText, timeText, srcText, dstText, notIntegerTail(number)));
    };

    // The three codes go into 32-bit fields: a number that does not fit is a bad field of this
    // line like any other, not a failure of the whole run.
    int64_t id = 0, kind = 0, completion = 0;
    if (!parseCode(takeField(rest), id) || !parseCode(takeField(rest), kind) ||
        !parseCode(takeField(rest), completion))
        return fail({});
    const std::string_view method = firstChars(takeField(rest), 10);
    const std::string_view host = firstChars(takeField(rest), 31);
    // One optional word may stand between the host name and the source endpoint.
    const size_t colon = rest.find(':');
    const size_t space = rest.find(' ');
    if (colon != std::string_view::npos && space < colon) rest.remove_prefix(space + 1);

    std::string_view srcPort, dstPort;
    splitEndpoint(takeField(rest), srcText, srcPort);
    splitEndpoint(takeField(rest), dstText, dstPort);
    const std::string_view sent = takeField(rest);
    const size_t tail = rest.find(' ');
    // The received count is the last field and may end the line with no space after it.
    const std::string_view received = tail == std::string_view::npos ? rest : rest.substr(0, tail);

    int64_t sentBytes = 0, receivedBytes = 0;
    if (!parseCount(sent, sentBytes)) return fail(sent);
    if (!parseCount(received, receivedBytes)) return fail(received);
    Address dstIp = 0, srcIp = 0;
    // The destination address is checked before the source. An out-of-range value ends the run,
    // and any other conversion error drops only this line.
    for (ConvError e : {parseAddress(dstText, dstIp), parseAddress(srcText, srcIp)}) {
        if (e == ConvError::Range) throw RunFailure(kRangeCheckText);
        if (e == ConvError::Conversion) return fail(received);
    }

    // Ports go in as text: the store reads them as numbers and reports a bad one itself.
    const Cell row[] = {
        Cell::real(*date + *time),
        Cell::integer(id),
        Cell::integer(kind),
        Cell::integer(completion),
        textCell(method, m_methodText),
        textCell(host, m_hostText),
        Cell::integer(srcIp),
        Cell::text(srcPort),
        Cell::integer(dstIp),
        Cell::text(dstPort),
        Cell::integer(receivedBytes),
        Cell::integer(sentBytes),
    };
    try {
        // A store failure ends the run with the store's own text.
        m_st.http->appendRow(row);
    } catch (const StoreError& e) {
        throw RunFailure(e.text());
    }
}

void HostLogParser::parse(const std::string& path) {
    if (!m_reader.open(path)) return;
    m_fb.setProgressRange(Feedback::Bar::Step, 9);
    m_fb.setProgress(Feedback::Bar::Step, 0);
    // counted adds each line plus two bytes for its line end. Each time it reaches a tenth of the
    // file size, the Step bar moves on one and counting starts over.
    const uint64_t step = m_reader.size() / 10;
    uint64_t counted = 0;
    int progress = 0;
    // cpuUsage 10 gives one pump before each line and 0 gives eleven; one more pump follows every
    // line that is read.
    const int pumps = 11 - m_st.cpuUsage;
    const StepProgressReset resetOnExit{m_fb};

    try {
        std::string_view line;
        for (;;) {
            for (int i = 0; i < pumps; ++i)
                m_fb.pump();
            // A stop request ends this file quietly, and the rows already appended stay in the
            // table.
            if (m_fb.stopRequested()) break;
            if (!m_reader.next(line)) break;
            counted += line.size() + 2;
            readLine(line);
            if (m_stopFile) break;
            m_fb.pump();
            if (counted >= step) {
                m_fb.setProgress(Feedback::Bar::Step, ++progress);
                counted = 0;
            }
        }
    } catch (const std::runtime_error&) {
        // Errors from reading are rethrown as a run failure naming the file; run failures and
        // store errors pass through unchanged.
        rethrowAsRunFailure(path);
    }
}

} // namespace

void parseHostLog(const std::string& path, AnalysisState& state, Feedback& feedback) {
    HostLogParser(state, feedback).parse(path);
}

// Unknown kind codes are shown as their number; httpCompletionText below does the same for
// completion codes.
std::string httpKindText(int kind) {
    switch (kind) {
    case 10:
        return "HTTP/1.0";
    case 11:
        return "HTTP/1.1";
    case 20:
        return "Proxy?";
    case 22:
        return "PROXY";
    default:
        return std::to_string(kind);
    }
}

std::string httpCompletionText(int completion) {
    switch (completion) {
    case 1:
        return "FIN";
    case 2:
        return "RST";
    case 3:
        return "Keepalive";
    case 4:
        return "Timeout";
    case 5:
        return "Force";
    default:
        return std::to_string(completion);
    }
}

} // namespace vdx
