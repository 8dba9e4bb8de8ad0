#pragma once

#include "line_reader.h"
#include "record_line.h"
#include "report/accumulator.h"
#include "tables/datetime.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vdx {

/// What the reading of a packet log needs of the run, copied so that it can read on any thread.
struct TrafficReadParams {
    DateTime firstDay = 0;
    DateTime lastDay = 0;
    /// Dates without a year, or with two digits of one, are read relative to this day.
    DateTime today = 0;
    bool wholeFile = false;
    /// Common record lines are read in one pass (off: every line the general way).
    bool onePass = true;
    /// Each piece also sums its rows by address (for a reader on another thread).
    bool sumPieces = false;
};

/// The lines between two stop checks of the reading. The reading looks at the stop flag before
/// each line it reads outside a block (a checkpoint), after letting events be handled 11 − CPUsage
/// times; a stop then ends the file before that line.
struct TrafficSegment {
    bool checkpoint = false; ///< starts at a line read outside a block (or at the end of the file)
    bool macSeen = false;
    bool tosSeen = false;
    uint32_t rows = 0;   ///< rows read in it
    uint32_t errors = 0; ///< texts added to the error list
    uint32_t checks = 0; ///< record lines read (rows and line errors): the progress counts after these
    uint64_t pumps = 0;  ///< event pumps the reading of its record lines makes
};

/// The time of a block: its header's date and time.
struct TrafficBlockTime {
    DateTime date = 0;
    DateTime time = 0;
};

/// A part of the reading of a chunk: its rows column by column, with texts numbered within the
/// piece, the error texts and the segments they fall in, and how the chunk goes on.
struct TrafficPiece {
    static constexpr size_t kCapacity = 32768;
    /// The texts of a row: protocol, destination MAC, source MAC, TOS.
    enum Text : int { Proto, DstMac, SrcMac, Tos, TextCount };
    enum class End : uint8_t {
        More,     ///< more pieces of the chunk follow
        Chunk,    ///< the chunk is read
        StopFile, ///< a block dated after the period: the file is read no further
        Failure,  ///< a failure that ends the run; failure holds it
    };

    TrafficPiece();
    void clear();

    size_t rows = 0;
    std::vector<uint16_t> block; ///< index into blocks
    std::vector<uint32_t> dst, src;
    std::vector<uint16_t> dstPort, srcPort;
    std::vector<int64_t> received, sent;
    std::array<std::vector<uint16_t>, TextCount> textIds;  ///< 0: empty, else 1 + index into texts
    std::array<std::vector<std::string>, TextCount> texts; ///< UTF-8
    std::vector<TrafficBlockTime> blocks;

    std::vector<std::string> errors;
    /// For each record line: the bytes the reading counted from the start of the chunk through it.
    std::vector<uint64_t> checkBytes;
    std::vector<TrafficSegment> segments;
    End end = End::More;
    std::exception_ptr failure;
    /// The bytes counted from the start of the chunk through the piece's last line.
    uint64_t counted = 0;
    /// The rows summed by address and side, when summed is set.
    AccumulatorPart sums;
    bool summed = false;
};

/// Where a chunk of the file that begins at or after `from` starts: the first line at or after
/// `from` and before `limit` that follows an empty line and begins with "--- Time:". The reading is
/// outside any block there, and the line sets the block time itself, so that a chunk can be read
/// without its predecessors. Nothing when there is no such line.
std::optional<uint64_t> findChunkStart(int fd, uint64_t from, uint64_t limit);

/// The bytes the reading counts for a line: its length and two for its end.
inline uint64_t countedBytes(std::string_view line) {
    return line.size() + 2;
}

/// Reads the lines of a chunk of a packet log into pieces, exactly as reading the whole file from
/// its start reads them.
class TrafficChunkReader {
public:
    /// Called with each piece as it is done; false stops the reading (the piece is not kept).
    using Sink = std::function<bool(std::unique_ptr<TrafficPiece>&)>;
    /// Gives an empty piece to fill.
    using Source = std::function<std::unique_ptr<TrafficPiece>()>;

    explicit TrafficChunkReader(const TrafficReadParams& params);

    /// Reads from start (a line start) to the first chunk start at or after end (no such end when end
    /// is UINT64_MAX: then to the end of the file).
    void read(int fd, uint64_t start, uint64_t end, const Source& source, const Sink& sink);

private:
    void readBlock();
    void readCommonRun();
    void readHeader(std::string_view line);
    void readRecord(std::string_view line, bool doubleSpace);
    void storeCommon(const record_line::CommonRecord& r, const char* line);
    void storeRecord(std::string_view proto, uint32_t srcIp, uint16_t srcPort, std::string_view srcMac,
                     uint32_t dstIp, uint16_t dstPort, std::string_view dstMac, int64_t sent,
                     int64_t received, std::string_view tos);
    bool nextLine(std::string_view& line);
    void checkpoint();
    TrafficSegment& segment() { return m_piece->segments.back(); }
    void check() {
        m_piece->checkBytes.push_back(m_counted);
        ++segment().checks;
    }
    void addError(std::string text);
    uint16_t text(int which, std::string_view raw);
    uint16_t blockIndex();
    /// Hands the piece over and starts the next one; false when the reading is to stop.
    bool passPiece(TrafficPiece::End end);
    void makeRoom();

    TrafficReadParams m_params;
    const record_line::Reader& m_kernel;
    LineReader m_reader;
    const Source* m_source = nullptr;
    const Sink* m_sink = nullptr;
    std::unique_ptr<TrafficPiece> m_piece;
    bool m_stopped = false; // the sink asked to stop

    uint64_t m_counted = 0;
    bool m_previousEmpty = true;
    DateTime m_blockDate = 0;
    DateTime m_blockTime = 0;
    std::string m_dateText;
    std::string m_timeText;
    int m_pieceBlock = -1; // the current block's index in the piece, -1 until a row needs it
    bool m_inPeriod = false;

    // Texts numbered within the piece: raw bytes (at most 16) -> number.
    struct TextSlot {
        uint64_t low = 0, high = 0; // bytes, zero padded
        uint16_t length = 0;        // bytes + 1; 0 marks an empty slot
        uint16_t id = 0;
    };
    std::array<std::vector<TextSlot>, TrafficPiece::TextCount> m_textSlots;
    std::array<TextSlot, TrafficPiece::TextCount> m_lastText; // the text found last, and its number
    uint16_t textSlow(int which, std::string_view raw, TextSlot key);

    std::string m_normal;
    std::string m_converted;
    std::array<record_line::CommonRecord, 256> m_run;
};

} // namespace vdx
