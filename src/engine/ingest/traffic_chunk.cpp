/*
 * Finds where chunks of a traffic log start and reads one chunk into pieces of column-wise rows
 * handed to a sink. read walks the lines between two offsets; a header line sets the block's date
 * and time, and readBlock then takes its record lines either through the one-pass reader
 * (readCommonRun for runs of lines, readLine for one) or through the general reading (readRecord,
 * storeRecord). Pieces come from the source and fill until a row, error or segment limit is
 * reached; passPiece then optionally sums them and hands them to the sink. A sink that answers
 * false stops the reading through ReadingStopped. Texts become per-piece ids through a last-text
 * cache and a hash table, both cleared whenever a new piece starts.
 */
#include "traffic_chunk.h"

#include "analysis_state.h"
#include "log_text.h"
#include "tables/address.h"
#include "tables/codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace vdx {

using namespace logtext;

// The one-pass readers load whole windows of up to 128 bytes from a line start, past the unread
// data they are handed, so the line reader must keep at least that much readable beyond it.
static_assert(LineReader::kReadAhead >= record_line::kPadding,
              "the one-pass reading looks this far past the data it is given");

namespace {

bool contains(std::string_view line, std::string_view what) {
    return line.find(what) != std::string_view::npos;
}

// A block header mark; a chunk starts at one that opens a line right after an empty line.
constexpr std::string_view kHeaderMark = "--- Time:";

/// Thrown when the one the pieces go to wants no more of them.
struct ReadingStopped {};

} // namespace

// --- where chunks start ---------------------------------------------------------------------------

std::optional<uint64_t> findChunkStart(int fd, uint64_t from, uint64_t limit) {
    // A candidate is a "--- Time:" right after a line end (CR LF, LF or a lone CR) that itself
    // follows a line end: the line before it is empty. Three bytes before it are enough to tell.
    constexpr size_t kBack = 3;
    // Each read takes up to 1 MiB of the range, plus the few bytes around it that the checks below
    // need.
    constexpr size_t kBlock = size_t(1) << 20;
    std::vector<char> buffer;
    for (uint64_t at = from; at < limit;) {
        // Steps back up to kBack bytes so that the line ends before a mark at `at` can be checked;
        // near the file start it steps back only as far as offset 0.
        const uint64_t base = at >= kBack ? at - kBack : 0;
        // The block, the bytes stepped back and one mark's length, so that a mark starting in the
        // block's last bytes is still read whole. Example: at 0 and limit 100 give base 0 and want
        // 100 + 0 + 9 = 109.
        const size_t want =
            size_t(std::min<uint64_t>(kBlock, limit - at)) + size_t(at - base) + kHeaderMark.size();
        buffer.resize(want);
        size_t have = 0;
        while (have < want) {
            // Reads until want bytes are in, retrying when a signal interrupts; a read of 0 means
            // the file ended first.
            const ssize_t n = ::pread(fd, buffer.data() + have, want - have, off_t(base + have));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw std::runtime_error(std::strerror(errno));
            }
            if (n == 0) break;
            have += size_t(n);
        }
        const std::string_view bytes(buffer.data(), have);
        for (size_t p = size_t(at - base); p < have; ++p) {
            p = bytes.find(kHeaderMark, p);
            // A mark at or past limit belongs to a later range, and so does every mark after it.
            if (p == std::string_view::npos || base + p >= limit) break;
            // With no byte before it, a mark at file offset 0 cannot be checked for a line end and
            // is passed over.
            if (p == 0) continue;
            // The line end right before p: CR LF takes two bytes, LF or a lone CR one.
            size_t endLength = 0;
            // Example: "\r\n--- Time:" with the mark at p 2 gives endLength 2 and q 0; "\n---
            // Time:" gives endLength 1.
            if (bytes[p - 1] == '\n')
                endLength = p >= 2 && bytes[p - 2] == '\r' ? 2 : 1;
            else if (bytes[p - 1] == '\r')
                endLength = 1;
            if (endLength == 0) continue;
            const size_t q = p - endLength; // where that line end starts
            // The mark counts when the line end before it starts the file or itself follows a line
            // end. Example: "\n\n--- Time:" has p 2, q 1 and bytes[0] '\n', so base + 2 is
            // returned.
            if (base + q == 0 || (q > 0 && (bytes[q - 1] == '\n' || bytes[q - 1] == '\r'))) return base + p;
        }
        // Fewer bytes than asked means the file ended inside this block: nothing is left to
        // search.
        if (have < want) break; // the end of the file
        // Moves on by the block only; the bytes stepped back and the mark's length are read again
        // with the next block.
        at += std::min<uint64_t>(kBlock, limit - at);
    }
    return std::nullopt;
}

// --- pieces -----------------------------------------------------------------------------------------

TrafficPiece::TrafficPiece()
    : block(kCapacity), dst(kCapacity), src(kCapacity), dstPort(kCapacity), srcPort(kCapacity),
      received(kCapacity), sent(kCapacity) {
    // One id column per kind of text, each as long as the piece can hold rows.
    for (auto& ids : textIds)
        ids.resize(kCapacity);
}

// Only counts and lists are emptied; the column vectors keep their size and are written by row
// index, so rows beyond `rows` are stale.
void TrafficPiece::clear() {
    rows = 0;
    for (auto& t : texts)
        t.clear();
    blocks.clear();
    errors.clear();
    checkBytes.clear();
    segments.clear();
    end = End::More;
    failure = nullptr;
    counted = 0;
    summed = false;
}

// --- reading a chunk --------------------------------------------------------------------------------

TrafficChunkReader::TrafficChunkReader(const TrafficReadParams& params)
    : m_params(params), m_kernel(record_line::bestReader()) {}

// Also keeps whether the line was empty: read takes a header as the next chunk's start only after
// an empty line.
bool TrafficChunkReader::nextLine(std::string_view& line) {
    if (!m_reader.next(line)) return false;
    m_counted += countedBytes(line);
    m_previousEmpty = line.empty();
    return true;
}

// Hands the current piece to the sink; with sumPieces it first adds each row's counts twice, once
// for its source and once for its destination, under its block's date. A false answer from the
// sink sets m_stopped and ends the reading. Only after End::More is a new piece fetched; its text
// ids start over, so both text tables and the piece's block index are cleared with it.
bool TrafficChunkReader::passPiece(TrafficPiece::End end) {
    m_piece->end = end;
    m_piece->counted = m_counted;
    if (m_params.sumPieces) {
        TrafficPiece& p = *m_piece;
        p.sums.clear();
        for (size_t i = 0; i < p.rows; ++i) {
            const DateTime day = p.blocks[p.block[i]].date;
            p.sums.add(Address(p.src[i]), Side::Source, day, p.received[i], p.sent[i]);
            p.sums.add(Address(p.dst[i]), Side::Destination, day, p.received[i], p.sent[i]);
        }
        p.summed = true;
    }
    if (!(*m_sink)(m_piece)) {
        m_stopped = true;
        return false;
    }
    if (end != TrafficPiece::End::More) return true;
    m_piece = (*m_source)();
    m_piece->clear();
    m_pieceBlock = -1;
    for (auto& slots : m_textSlots)
        std::fill(slots.begin(), slots.end(), TextSlot{});
    m_lastText.fill(TextSlot{});
    return true;
}

// Called before a row, an error or a segment is added. When any of the three lists is full, the
// piece goes out with End::More, and ReadingStopped unwinds to read when the sink refuses it.
void TrafficChunkReader::makeRoom() {
    const TrafficPiece& p = *m_piece;
    if (p.rows < TrafficPiece::kCapacity && p.errors.size() < TrafficPiece::kCapacity &&
        p.segments.size() < TrafficPiece::kCapacity)
        return;
    if (!passPiece(TrafficPiece::End::More)) throw ReadingStopped{};
    // The segment goes on in the new piece, without a stop check of its own.
    m_piece->segments.push_back(TrafficSegment{});
}

// One checkpoint segment for each line of read's own loop, and one more at the end of the file.
void TrafficChunkReader::checkpoint() {
    makeRoom();
    TrafficSegment s;
    s.checkpoint = true;
    m_piece->segments.push_back(s);
}

// makeRoom comes first, so that segment() counts the error in the piece that holds it.
void TrafficChunkReader::addError(std::string text) {
    makeRoom();
    m_piece->errors.push_back(std::move(text));
    ++segment().errors;
}

// A header's block is added to a piece only when its first row arrives; m_pieceBlock is -1 after
// each header and each new piece.
uint16_t TrafficChunkReader::blockIndex() {
    if (m_pieceBlock < 0) {
        m_piece->blocks.push_back({m_blockDate, m_blockTime});
        m_pieceBlock = int(m_piece->blocks.size() - 1);
    }
    return uint16_t(m_pieceBlock);
}

// The key is the text's bytes in two 8-byte words and its length plus one, so that a slot of
// length 0 stays free for an empty table entry.
uint16_t TrafficChunkReader::text(int which, std::string_view raw) {
    // Every text kept is cut to 15 bytes at most before it gets here.
    TextSlot key;
    std::memcpy(&key.low, raw.data(), std::min<size_t>(raw.size(), 8));
    if (raw.size() > 8) std::memcpy(&key.high, raw.data() + 8, raw.size() - 8);
    key.length = uint16_t(raw.size() + 1);
    // Consecutive records mostly repeat the text of the one before (TCP, TCP, ...).
    TextSlot& last = m_lastText[size_t(which)];
    // A repeat of the text before needs no hashing: the cached id is reused.
    if (last.low == key.low && last.high == key.high && last.length == key.length) return last.id;
    key.id = textSlow(which, raw, key);
    last = key;
    return key.id;
}

// Open-addressing table per kind of text, its size a power of two, probed linearly from a hash of
// the two words. The table is grown to double its size, at least 16, whenever one more text would
// fill it past half. Example: at 16 slots, the 8th text gives (8 + 1) · 2 = 18 > 16 and a table of
// 32.
uint16_t TrafficChunkReader::textSlow(int which, std::string_view raw, TextSlot key) {
    auto& slots = m_textSlots[size_t(which)];
    auto& texts = m_piece->texts[size_t(which)];
    if ((texts.size() + 1) * 2 > slots.size()) {
        std::vector<TextSlot> old(std::max<size_t>(slots.size() * 2, 16));
        old.swap(slots);
        for (const TextSlot& s : old) {
            if (s.length == 0) continue;
            size_t i = size_t((s.low * 0x9E3779B97F4A7C15ull ^ s.high) >> 40) & (slots.size() - 1);
            while (slots[i].length != 0)
                i = (i + 1) & (slots.size() - 1);
            slots[i] = s;
        }
    }
    const size_t mask = slots.size() - 1;
    for (size_t i = size_t((key.low * 0x9E3779B97F4A7C15ull ^ key.high) >> 40) & mask;; i = (i + 1) & mask) {
        TextSlot& s = slots[i];
        if (s.length == 0) {
            // A new text is stored as is when ASCII, else converted from code page 1251 to UTF-8.
            // Its id is its 1-based position, which leaves id 0 for no text.
            texts.emplace_back(isAscii(raw) ? std::string(raw) : cp1251ToUtf8(raw));
            key.id = uint16_t(texts.size());
            s = key;
            return key.id;
        }
        if (s.low == key.low && s.high == key.high && s.length == key.length) return s.id;
    }
}

// Reads lines from start until a chunk start at or after end, or the file's end. Pieces come from
// source and go to sink through passPiece.
void TrafficChunkReader::read(int fd, uint64_t start, uint64_t end, const Source& source, const Sink& sink) {
    m_source = &source;
    m_sink = &sink;
    m_stopped = false;
    m_reader.attach(fd, start);
    m_counted = 0;
    m_previousEmpty = true;
    m_blockDate = m_blockTime = 0;
    m_dateText.clear();
    m_timeText.clear();
    m_piece = source();
    m_piece->clear();
    m_pieceBlock = -1;
    for (auto& slots : m_textSlots)
        std::fill(slots.begin(), slots.end(), TextSlot{});
    m_lastText.fill(TextSlot{});
    try {
        std::string_view line;
        for (;;) {
            if (!m_reader.next(line)) {
                checkpoint(); // the stop check before finding the end of the file
                break;
            }
            // The first chunk start at or after the end belongs to the next chunk.
            if (m_reader.lineStart() >= end && m_previousEmpty && line.starts_with(kHeaderMark)) break;
            checkpoint();
            m_counted += countedBytes(line);
            m_previousEmpty = line.empty();
            if (contains(line, kHeaderMark)) readHeader(line);
            // Blocks arrive in date order here: once a block lies past the last day, the rest of
            // the file is not read.
            if (!m_params.wholeFile && m_blockDate > m_params.lastDay) {
                passPiece(TrafficPiece::End::StopFile);
                return;
            }
            if (!contains(line, "--- ")) continue;
            readBlock();
        }
        // A refused piece needs nothing more. Any other exception is passed on in a failure piece,
        // unless the sink has already stopped the reading.
        passPiece(TrafficPiece::End::Chunk);
    } catch (const ReadingStopped&) {
    } catch (...) {
        if (m_stopped) return;
        m_piece->failure = std::current_exception();
        passPiece(TrafficPiece::End::Failure);
    }
    m_reader.close();
}

// The date is the 10 bytes starting two past the first colon and the time the 8 bytes starting
// thirteen past it; a field past the line's end is empty and fails to parse. Clearing m_pieceBlock
// makes the next row add a new block.
void TrafficChunkReader::readHeader(std::string_view line) {
    const size_t c = line.find(':');
    const std::string_view date = c + 2 <= line.size() ? line.substr(c + 2, 10) : std::string_view();
    const std::string_view time = c + 13 <= line.size() ? line.substr(c + 13, 8) : std::string_view();
    const auto d = parseLogDate(date, m_params.today);
    if (!d) throw RunFailure(badDateText(date));
    const auto t = parseLogTime(time);
    if (!t) throw RunFailure(badTimeText(time));
    m_blockDate = *d;
    m_blockTime = *t;
    m_dateText.assign(date);
    m_timeText.assign(time);
    m_pieceBlock = -1;
}

void TrafficChunkReader::readBlock() {
    // Lines of a block outside the period are still read to the block's end, but dropped.
    m_inPeriod = m_params.wholeFile || (m_blockDate >= m_params.firstDay && m_blockDate <= m_params.lastDay);
    std::string_view line;
    for (;;) {
        // A run of common lines goes in first; the line it stopped at is then read alone below.
        if (m_params.onePass && m_inPeriod) readCommonRun();
        if (!nextLine(line)) line = {};
        // An empty line, or a line of a single space, ends the block.
        if (line.empty() || (line.size() == 1 && line[0] == ' ')) return;
        if (!m_inPeriod) continue;
        makeRoom();
        if (m_params.onePass) {
            record_line::CommonRecord r;
            if (m_kernel.readLine(line.data(), line.size(), r)) {
                storeCommon(r, line.data());
                continue;
            }
        }
        // Record lines rarely hold an "R" at all, so the word is looked for only then.
        const LineTraits traits = scanLine(line);
        // A line holding "Realtime" becomes a notice with the block's date and time and ends the
        // block.
        if (traits.capitalR && contains(line, "Realtime")) {
            std::string notice = "Время ";
            appendCp1251AsUtf8(notice, m_dateText);
            notice += ' ';
            appendCp1251AsUtf8(notice, m_timeText);
            notice += " - ";
            appendCp1251AsUtf8(notice, line);
            addError(std::move(notice));
            return;
        }
        readRecord(line, traits.doubleSpace);
        check();
    }
}

// Stores runs of common lines straight from the line reader's buffer. Each run is at most the free
// rows of the piece, so a full run lets makeRoom pass the piece before the next one. A shorter run
// means a line that is not common, or that is not whole yet, or the buffer's end; the line then
// goes through readBlock.
void TrafficChunkReader::readCommonRun() {
    for (;;) {
        const LineReader::Unread unread = m_reader.unread();
        if (unread.begin == unread.end) return;
        makeRoom();
        const size_t room = std::min(m_run.size(), TrafficPiece::kCapacity - m_piece->rows);
        size_t consumed = 0;
        const size_t n =
            m_kernel.readRun(unread.begin, unread.end, unread.atEnd, m_run.data(), room, consumed);
        const char* line = unread.begin;
        for (size_t i = 0; i < n; ++i) {
            m_counted += m_run[i].length + 2;
            storeCommon(m_run[i], line);
            // Each line is found from the one before, by its length and its line end.
            line += m_run[i].length + m_run[i].lineEnd;
        }
        m_reader.skip(consumed);
        if (n > 0) m_previousEmpty = false;
        if (n < room) return;
    }
}

// Offsets in the record count from the line's first byte; an offset of 0 means that field is
// missing. A MAC field or a tail marks the segment as seen even when its kept text is empty.
void TrafficChunkReader::storeCommon(const record_line::CommonRecord& r, const char* line) {
    TrafficPiece& p = *m_piece;
    TrafficSegment& s = segment();
    const size_t i = p.rows++;
    p.block[i] = blockIndex();
    p.dst[i] = r.dst;
    p.dstPort[i] = r.dstPort;
    p.src[i] = r.src;
    p.srcPort[i] = r.srcPort;
    p.received[i] = r.received;
    p.sent[i] = r.sent;
    p.textIds[TrafficPiece::Proto][i] = text(TrafficPiece::Proto, std::string_view(line + 1, r.protoLen));
    uint16_t dstMac = 0, srcMac = 0, tos = 0;
    if (r.dstMacAt != 0) {
        s.macSeen = true;
        if (r.dstMacLen != 0)
            dstMac = text(TrafficPiece::DstMac, std::string_view(line + r.dstMacAt, r.dstMacLen));
    }
    if (r.srcMacAt != 0) {
        s.macSeen = true;
        if (r.srcMacLen != 0)
            srcMac = text(TrafficPiece::SrcMac, std::string_view(line + r.srcMacAt, r.srcMacLen));
    }
    if (r.tosAt != 0) {
        s.tosSeen = true;
        if (r.tosLen != 0) tos = text(TrafficPiece::Tos, std::string_view(line + r.tosAt, r.tosLen));
    }
    p.textIds[TrafficPiece::DstMac][i] = dstMac;
    p.textIds[TrafficPiece::SrcMac][i] = srcMac;
    p.textIds[TrafficPiece::Tos][i] = tos;
    s.pumps += 4; // as the general reading: once for the fields, once for the counts, twice for the sums
    ++s.rows;
    // Each row keeps the bytes counted up to its line.
    p.checkBytes.push_back(m_counted);
    ++s.checks;
}

// Reads one line after runs of spaces are collapsed; fields are cut to 15 bytes for addresses, 6
// for ports and tail, and 5 for the protocol. A count, address or port that does not convert adds
// a line error; an address or port out of range ends the chunk with a failure.
void TrafficChunkReader::readRecord(std::string_view line, bool doubleSpace) {
    std::string_view rest = normalize(line, doubleSpace, m_normal);
    ++segment().pumps;
    std::string_view srcMac, dstMac, tos, received;
    // A MAC field "(...)": the text inside the brackets, at most fifteen characters.
    const auto takeMac = [this](std::string_view& from) {
        const std::string_view field = takeField(from);
        segment().macSeen = true;
        return field.size() >= 2 ? firstChars(field.substr(1, field.size() - 2), 15) : std::string_view();
    };

    const size_t space = findSpace(rest);
    const std::string_view proto =
        space == std::string_view::npos ? std::string_view() : rest.substr(0, space);
    if (space != std::string_view::npos) rest.remove_prefix(space + 1);

    const std::string_view src = firstChars(takeField(rest), 15);
    if (rest.empty()) {
        addError(lineError(m_dateText, m_timeText, src, {}, kBrokenLineTail));
        return;
    }
    if (rest.front() == '(') srcMac = takeMac(rest);
    const std::string_view srcPort = firstChars(takeField(rest), 6);
    const std::string_view dst = firstChars(takeField(rest), 15);
    if (rest.empty()) {
        addError(lineError(m_dateText, m_timeText, src, dst, kBrokenLineTail));
        return;
    }
    if (rest.front() == '(') dstMac = takeMac(rest);
    const std::string_view dstPort = firstChars(takeField(rest), 6);
    const std::string_view sent = takeField(rest);
    const size_t tail = findSpace(rest);
    if (tail != std::string_view::npos) {
        received = rest.substr(0, tail);
        tos = firstChars(rest.substr(tail + 1), 6);
        segment().tosSeen = true;
    } else {
        received = rest;
    }

    int64_t sentBytes = 0, receivedBytes = 0;
    if (!parseCount(sent, sentBytes)) {
        addError(lineError(m_dateText, m_timeText, src, dst, notIntegerTail(sent)));
        return;
    }
    if (!parseCount(received, receivedBytes)) {
        addError(lineError(m_dateText, m_timeText, src, dst, notIntegerTail(received)));
        return;
    }
    ++segment().pumps;
    Address dstIp = 0, srcIp = 0;
    Port dstP = 0, srcP = 0;
    for (ConvError e : {parseAddress(dst, dstIp), parseAddress(src, srcIp), parsePort(dstPort, dstP),
                        parsePort(srcPort, srcP)}) {
        if (e == ConvError::Range) throw RunFailure(kRangeCheckText);
        if (e == ConvError::Conversion) {
            addError(lineError(m_dateText, m_timeText, src, dst, notIntegerTail(received)));
            return;
        }
    }
    storeRecord(firstChars(proto, 5), uint32_t(srcIp), srcP, srcMac, uint32_t(dstIp), dstP, dstMac, sentBytes,
                receivedBytes, tos);
}

// Empty texts get id 0 without a lookup.
void TrafficChunkReader::storeRecord(std::string_view proto, uint32_t srcIp, uint16_t srcPort,
                                     std::string_view srcMac, uint32_t dstIp, uint16_t dstPort,
                                     std::string_view dstMac, int64_t sent, int64_t received,
                                     std::string_view tos) {
    TrafficPiece& p = *m_piece;
    const size_t i = p.rows++;
    p.block[i] = blockIndex();
    p.dst[i] = dstIp;
    p.dstPort[i] = dstPort;
    p.src[i] = srcIp;
    p.srcPort[i] = srcPort;
    p.received[i] = received;
    p.sent[i] = sent;
    p.textIds[TrafficPiece::Proto][i] = proto.empty() ? 0 : text(TrafficPiece::Proto, proto);
    p.textIds[TrafficPiece::DstMac][i] = dstMac.empty() ? 0 : text(TrafficPiece::DstMac, dstMac);
    p.textIds[TrafficPiece::SrcMac][i] = srcMac.empty() ? 0 : text(TrafficPiece::SrcMac, srcMac);
    p.textIds[TrafficPiece::Tos][i] = tos.empty() ? 0 : text(TrafficPiece::Tos, tos);
    TrafficSegment& s = segment();
    s.pumps += 2;
    ++s.rows;
}

} // namespace vdx
