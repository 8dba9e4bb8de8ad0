#pragma once

#include <cstddef>
#include <cstdint>

namespace vdx::record_line {

/// What one common record line holds, read in one pass. Offsets count from the line's first byte
/// (the one the log's reading drops), so 0 never names a field.
///
/// A common record line is a protocol, two plain dotted addresses, each with an optional MAC field,
/// numeric or "client" ports, two whole counts of at most 18 digits and an optional tail (the TOS),
/// single spaces throughout and no capital R. Its fields all convert; any other line is left to
/// the general reading, which gives the same result for these.
struct CommonRecord {
    uint32_t src = 0;
    uint32_t dst = 0;
    uint16_t srcPort = 0;
    uint16_t dstPort = 0;
    int64_t sent = 0;
    int64_t received = 0;
    uint32_t length = 0;   ///< bytes of the line, its end not included
    uint16_t protoLen = 0; ///< the protocol starts at offset 1; at most 5 bytes are kept
    uint16_t srcMacAt = 0; ///< 0: no MAC field; else where its text starts (after the "(")
    uint16_t dstMacAt = 0;
    uint16_t tosAt = 0;    ///< 0: nothing after the received count; else where the tail starts
    uint8_t srcMacLen = 0; ///< kept bytes of the MAC text (its last byte dropped, at most 15)
    uint8_t dstMacLen = 0;
    uint8_t tosLen = 0;  ///< kept bytes of the tail, at most 6
    uint8_t lineEnd = 0; ///< bytes of the line's end: 2 for CR LF, 1 for LF or CR (set by ReadRun)
};

/// Bytes that must be readable past the end of the data handed to the readers below: they look
/// at whole windows of a line at once.
inline constexpr size_t kPadding = 128;
/// The longest line the one-pass reading takes.
inline constexpr size_t kMaxCommonLine = 127;

/// Reads common record lines from p on, each ended by CR LF, LF or a lone CR, as long as they are
/// common and their ends lie before end (a CR as the last byte before end counts only when atEnd
/// says no data follows). Stops at the first other line, after capacity lines, or at end.
/// Returns the number of lines read; consumed gets the bytes they took, line ends included.
using ReadRun = size_t (*)(const char* p, const char* end, bool atEnd, CommonRecord* out, size_t capacity,
                           size_t& consumed);
/// Reads one line of the given length (its end not included) when it is a common record line.
using ReadLine = bool (*)(const char* line, size_t length, CommonRecord& out);

struct Reader {
    ReadRun readRun;
    ReadLine readLine;
    const char* name;
};

/// The portable reader, and the one for processors with AVX2 (nullptr where it is not built).
const Reader& portableReader();
const Reader* avx2Reader();

/// The reader for this processor: AVX2 when the processor has it (checked at run time), else the
/// portable one. forcePortable makes every later call answer the portable reader (tests, fuzzing).
const Reader& bestReader();
void forcePortableReader(bool on);

} // namespace vdx::record_line
