#pragma once

#include "tables/datetime.h"
#include "tables/text_error.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace vdx {

class RecordTable;
class Accumulator;

/// A failure that ends the whole analysis run; text() is the text shown to the user.
class RunFailure : public TextError {
public:
    using TextError::TextError;
};

/// The run-wide state the log parsers read and write during one analysis.
struct AnalysisState {
    DateTime firstDay = 0;
    DateTime lastDay = 0;
    /// While on, the parsers read whole files whatever the period.
    bool wholeFile = false;
    bool macSeen = false;
    bool tosSeen = false;
    /// Bad lines and notices, in the order found (UTF-8).
    std::vector<std::string> errors;
    int missingPacketFiles = 0;
    int missingHostFiles = 0;
    /// 0 to 10: how much processor time the parsers take (10: no pauses, fewest event pumps).
    int cpuUsage = 10;
    /// The day the run started; log dates without a year, or with two digits of one, are read
    /// relative to it.
    DateTime today = 0;
    /// The packet-log reader takes an ordinary record line in one pass; off, every line goes the
    /// general way (both must give the same rows).
    bool onePassReading = true;
    /// Threads that read packet logs beside the one the run is on; 0: that one reads them itself.
    int readerThreads = 0;
    /// The size of the parts of a file that the reader threads share out (about).
    uint64_t chunkBytes = uint64_t(4) << 20;

    RecordTable* log = nullptr;
    RecordTable* http = nullptr;
    Accumulator* accumulator = nullptr;
};

} // namespace vdx
