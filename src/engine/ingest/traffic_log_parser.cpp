#include "traffic_log_parser.h"

#include "analysis_state.h"
#include "line_reader.h"
#include "log_text.h"
#include "platform/feedback.h"
#include "report/accumulator.h"
#include "tables/address.h"
#include "tables/codepage.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vdx {
namespace {

using namespace logtext;

bool contains(std::string_view line, std::string_view what) {
    return line.find(what) != std::string_view::npos;
}

// Log bytes are Windows-1251; the tables hold UTF-8.
std::string_view storedText(std::string_view raw, std::string& scratch) {
    if (isAscii(raw)) return raw;
    scratch = cp1251ToUtf8(raw);
    return scratch;
}

class TrafficLogParser {
public:
    TrafficLogParser(AnalysisState& state, Feedback& feedback) : m_st(state), m_fb(feedback) {}

    void parse(const std::string& path);

private:
    bool nextLine(std::string_view& line) {
        if (!m_reader.next(line)) return false;
        m_counted += line.size() + 2;
        return true;
    }
    void readHeader(std::string_view line);
    void readRecord(std::string_view line, bool doubleSpace);
    bool readRecordFast(std::string_view line);
    void storeRecord(std::string_view proto, Address srcIp, Port srcP, std::string_view srcMac, Address dstIp,
                     Port dstP, std::string_view dstMac, int64_t sentBytes, int64_t receivedBytes,
                     std::string_view tos);
    void stepProgress();

    AnalysisState& m_st;
    Feedback& m_fb;
    LineReader m_reader;
    std::optional<RowBatch> m_batch;
    uint64_t m_counted = 0;
    uint64_t m_step = 0;
    int m_progress = 0;

    DateTime m_blockDate = 0;
    DateTime m_blockTime = 0;
    std::string m_dateText;
    std::string m_timeText;

    std::string m_normal;
    std::string m_protoText, m_srcMacText, m_dstMacText, m_tosText;
};

void TrafficLogParser::readHeader(std::string_view line) {
    const size_t c = line.find(':');
    const std::string_view date = c + 2 <= line.size() ? line.substr(c + 2, 10) : std::string_view();
    const std::string_view time = c + 13 <= line.size() ? line.substr(c + 13, 8) : std::string_view();
    const auto d = parseLogDate(date, m_st.today);
    if (!d) throw RunFailure(badDateText(date));
    const auto t = parseLogTime(time);
    if (!t) throw RunFailure(badTimeText(time));
    m_blockDate = *d;
    m_blockTime = *t;
    m_dateText.assign(date);
    m_timeText.assign(time);
}

void TrafficLogParser::readRecord(std::string_view line, bool doubleSpace) {
    std::string_view rest = normalize(line, doubleSpace, m_normal);
    m_fb.pump();
    std::string_view srcMac, dstMac, tos, received;

    const size_t space = findSpace(rest);
    const std::string_view proto =
        space == std::string_view::npos ? std::string_view() : rest.substr(0, space);
    if (space != std::string_view::npos) rest.remove_prefix(space + 1);

    const std::string_view src = firstChars(takeField(rest), 15);
    if (rest.empty()) {
        m_st.errors.push_back(lineError(m_dateText, m_timeText, src, {}, kBrokenLineTail));
        return;
    }
    if (rest.front() == '(') {
        srcMac = takeField(rest);
        srcMac =
            srcMac.size() >= 2 ? firstChars(srcMac.substr(1, srcMac.size() - 2), 15) : std::string_view();
        m_st.macSeen = true;
    }
    const std::string_view srcPort = firstChars(takeField(rest), 6);
    const std::string_view dst = firstChars(takeField(rest), 15);
    if (rest.empty()) {
        m_st.errors.push_back(lineError(m_dateText, m_timeText, src, dst, kBrokenLineTail));
        return;
    }
    if (rest.front() == '(') {
        dstMac = takeField(rest);
        dstMac =
            dstMac.size() >= 2 ? firstChars(dstMac.substr(1, dstMac.size() - 2), 15) : std::string_view();
        m_st.macSeen = true;
    }
    const std::string_view dstPort = firstChars(takeField(rest), 6);
    const std::string_view sent = takeField(rest);
    const size_t tail = findSpace(rest);
    if (tail != std::string_view::npos) {
        received = rest.substr(0, tail);
        tos = firstChars(rest.substr(tail + 1), 6);
        m_st.tosSeen = true;
    } else {
        received = rest;
    }

    int64_t sentBytes = 0, receivedBytes = 0;
    if (!parseCount(sent, sentBytes)) {
        m_st.errors.push_back(lineError(m_dateText, m_timeText, src, dst, notIntegerTail(sent)));
        return;
    }
    if (!parseCount(received, receivedBytes)) {
        m_st.errors.push_back(lineError(m_dateText, m_timeText, src, dst, notIntegerTail(received)));
        return;
    }
    m_fb.pump();
    Address dstIp = 0, srcIp = 0;
    Port dstP = 0, srcP = 0;
    for (ConvError e : {parseAddress(dst, dstIp), parseAddress(src, srcIp), parsePort(dstPort, dstP),
                        parsePort(srcPort, srcP)}) {
        if (e == ConvError::Range) throw RunFailure(kRangeCheckText);
        if (e == ConvError::Conversion) {
            m_st.errors.push_back(lineError(m_dateText, m_timeText, src, dst, notIntegerTail(received)));
            return;
        }
    }

    storeRecord(proto, srcIp, srcP, srcMac, dstIp, dstP, dstMac, sentBytes, receivedBytes, tos);
}

void TrafficLogParser::storeRecord(std::string_view proto, Address srcIp, Port srcP, std::string_view srcMac,
                                   Address dstIp, Port dstP, std::string_view dstMac, int64_t sentBytes,
                                   int64_t receivedBytes, std::string_view tos) {
    RowBatch& row = *m_batch;
    row.setReal(LogField::Time, m_blockDate + m_blockTime);
    row.setInt(LogField::Dst_IP, dstIp);
    row.setInt(LogField::Dst_port, dstP);
    row.setInt(LogField::Src_IP, srcIp);
    row.setInt(LogField::Src_port, srcP);
    row.setText(LogField::Proto, storedText(firstChars(proto, 5), m_protoText));
    row.setInt(LogField::Recv, receivedBytes);
    row.setInt(LogField::Send, sentBytes);
    if (!dstMac.empty()) row.setText(LogField::Dst_MAC, storedText(dstMac, m_dstMacText));
    if (!srcMac.empty()) row.setText(LogField::Src_MAC, storedText(srcMac, m_srcMacText));
    if (!tos.empty()) row.setText(LogField::TOS, storedText(tos, m_tosText));
    row.endRow();

    m_fb.pump();
    m_st.accumulator->add(srcIp, Side::Source, m_blockDate, double(receivedBytes), double(sentBytes));
    m_fb.pump();
    m_st.accumulator->add(dstIp, Side::Destination, m_blockDate, double(receivedBytes), double(sentBytes));
}

// The common shape of a record line, read in one pass: protocol, two plain dotted addresses with
// numeric or "client" ports, two whole counts and an optional TOS, single spaces throughout.
// Anything else (a MAC field, runs of spaces, a bad or odd field, "Realtime") is left to
// readRecord, which handles every case; this path accepts only lines on which both agree.
bool TrafficLogParser::readRecordFast(std::string_view line) {
    if (line.size() < 2) return false;
    const char* p = line.data() + 1; // the first character is dropped
    const char* const end = line.data() + line.size();

    const char* protoStart = p;
    while (p != end && *p != ' ')
        ++p;
    if (p == end || p == protoStart || p - protoStart > 5) return false;
    const std::string_view proto(protoStart, size_t(p - protoStart));
    ++p;

    auto address = [&](Address& out) {
        const char* start = p;
        uint32_t value = 0;
        for (int part = 0; part < 4; ++part) {
            uint32_t octet = 0;
            int digits = 0;
            while (p != end && unsigned(*p - '0') <= 9) {
                octet = octet * 10 + unsigned(*p - '0');
                if (++digits > 3) return false;
                ++p;
            }
            if (digits == 0 || octet > 255) return false;
            value = value << 8 | octet;
            if (part < 3) {
                if (p == end || *p != '.') return false;
                ++p;
            }
        }
        // A space must follow, then more of the line, and no MAC field.
        if (p == end || *p != ' ' || p - start > 15) return false;
        ++p;
        if (p == end || *p == '(' || *p == ' ') return false;
        out = Address(value);
        return true;
    };
    auto port = [&](Port& out) {
        if (end - p >= 7 && std::memcmp(p, "client ", 7) == 0) {
            p += 7;
            out = kClientPort;
            return true;
        }
        uint32_t v = 0;
        int digits = 0;
        while (p != end && unsigned(*p - '0') <= 9) {
            v = v * 10 + unsigned(*p - '0');
            if (++digits > 5) return false;
            ++p;
        }
        if (digits == 0 || v > 65535 || p == end || *p != ' ') return false;
        ++p;
        out = Port(v);
        return true;
    };
    auto count = [&](int64_t& out, bool last) {
        int64_t v = 0;
        int digits = 0;
        // Eighteen digits always fit; a longer count is left to the general reading.
        while (p != end && unsigned(*p - '0') <= 9) {
            if (++digits > 18) return false;
            v = v * 10 + unsigned(*p - '0');
            ++p;
        }
        if (digits == 0) return false;
        if (!last && (p == end || *p != ' ')) return false;
        out = v;
        return true;
    };

    m_fb.pump();
    Address srcIp = 0, dstIp = 0;
    Port srcP = 0, dstP = 0;
    int64_t sent = 0, received = 0;
    if (!address(srcIp) || !port(srcP) || !address(dstIp) || !port(dstP) || !count(sent, false)) return false;
    ++p;
    if (!count(received, true)) return false;
    std::string_view tos;
    if (p != end) {
        if (*p != ' ') return false;
        const std::string_view tail(p + 1, size_t(end - p - 1));
        // The TOS is read from the line with its spaces collapsed; keep to tails that need none.
        if (tail.find("  ") != std::string_view::npos || tail.find("Realtime") != std::string_view::npos)
            return false;
        if (!tail.empty() && tail.front() == ' ') return false;
        tos = firstChars(tail, 6);
        m_st.tosSeen = true;
    }
    m_fb.pump();
    storeRecord(proto, srcIp, srcP, {}, dstIp, dstP, {}, sent, received, tos);
    return true;
}

void TrafficLogParser::stepProgress() {
    if (m_counted < m_step) return;
    m_fb.setProgress(Feedback::Bar::Step, ++m_progress);
    m_counted = 0;
    m_fb.pause(50 - 5 * m_st.cpuUsage);
}

void TrafficLogParser::parse(const std::string& path) {
    if (!m_reader.open(path)) return;
    // A record line takes at least a dozen bytes: a small file gets a small batch.
    m_batch.emplace(*m_st.log, size_t(std::clamp<uint64_t>(m_reader.size() / 12 + 1, 16, 4096)));
    m_fb.setProgressRange(Feedback::Bar::Step, 9);
    m_fb.setProgress(Feedback::Bar::Step, 0);
    m_step = m_reader.size() / 10;
    const int pumps = 11 - m_st.cpuUsage;
    const DateTime firstDay = m_st.firstDay;
    const DateTime lastDay = m_st.lastDay;

    const StepProgressReset resetOnExit{m_fb};

    try {
        std::string_view line;
        for (;;) {
            for (int i = 0; i < pumps; ++i)
                m_fb.pump();
            if (m_fb.stopRequested()) break;
            if (!nextLine(line)) break;
            if (contains(line, "--- Time:")) readHeader(line);
            if (!m_st.wholeFile && m_blockDate > lastDay) break;
            if (!contains(line, "--- ")) continue;

            // The record lines of one block.
            for (;;) {
                if (!nextLine(line)) line = {};
                if (line.empty() || (line.size() == 1 && line[0] == ' ')) break;
                if (!m_st.wholeFile && (m_blockDate < firstDay || m_blockDate > lastDay)) continue;
                if (m_st.onePassReading && readRecordFast(line)) {
                    stepProgress();
                    continue;
                }
                // Record lines rarely hold an "R" at all, so the word is looked for only then.
                const LineTraits traits = scanLine(line);
                if (traits.capitalR && contains(line, "Realtime")) {
                    std::string notice = "Время ";
                    appendCp1251AsUtf8(notice, m_dateText);
                    notice += ' ';
                    appendCp1251AsUtf8(notice, m_timeText);
                    notice += " - ";
                    appendCp1251AsUtf8(notice, line);
                    m_st.errors.push_back(std::move(notice));
                    break;
                }
                readRecord(line, traits.doubleSpace);
                stepProgress();
            }
        }
    } catch (const std::runtime_error&) {
        rethrowAsRunFailure(path);
    }
}

} // namespace

void parseTrafficLog(const std::string& path, AnalysisState& state, Feedback& feedback) {
    TrafficLogParser(state, feedback).parse(path);
}

} // namespace vdx
