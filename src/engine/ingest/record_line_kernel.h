// The one-pass reading of common record lines, compiled once per instruction set.
//
// Included by record_line_portable.cpp and record_line_avx2.cpp only. Each of them first defines
// VDX_RECORD_LINE_ISA (the name of a namespace of its own, so that the two compilations share no
// symbol) and, in that namespace, `Window scanWindow(const char* p)` that classifies the 64 bytes
// at p, `uint64_t lowBits(size_t n)` (bits 0 .. n − 1 set, n at most 64) and
// `bool packAddress(const char* s, size_t n1, size_t n2, size_t n3, size_t n4, uint32_t& out)`,
// which reads four parts of 1 to 3 digits separated by single dots and fails when one exceeds 255.
// Nothing here may call a function that another file could also emit: the AVX2 copy of such a
// function could end up serving the rest of the program on a processor without AVX2.

#include "record_line.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vdx::record_line::VDX_RECORD_LINE_ISA {
namespace {

using u128 = unsigned __int128;

inline unsigned lowestBit(uint64_t m) {
    return unsigned(__builtin_ctzll(m));
}
inline unsigned lowestBit(u128 m) {
    const auto low = uint64_t(m);
    return low != 0 ? unsigned(__builtin_ctzll(low)) : 64 + unsigned(__builtin_ctzll(uint64_t(m >> 64)));
}
inline unsigned bitCount(uint64_t m) {
    return unsigned(__builtin_popcountll(m));
}
inline unsigned bitCount(u128 m) {
    return unsigned(__builtin_popcountll(uint64_t(m)) + __builtin_popcountll(uint64_t(m >> 64)));
}

/// Bits 0 .. n − 1 set (n at most the width).
template <class M> inline M below(size_t n) {
    if constexpr (sizeof(M) == 8)
        return lowBits(n);
    else
        return n >= 128 ? ~M(0) : n >= 64 ? (M(1) << n) - 1 : M(lowBits(n));
}
template <class M> inline M span(size_t from, size_t to) {
    return below<M>(to) & ~below<M>(from);
}

/// Removes the lowest set bit and gives its place.
template <class M> inline size_t pop(M& m) {
    const size_t at = lowestBit(m);
    m &= m - 1;
    return at;
}

/// One window of a line, byte i of it in bit i of each mask.
template <class M> struct Masks { M space, dot, digit, open, capitalR; };

inline Masks<uint64_t> masksOf(const Window& w, uint64_t line) {
    return {w.space & line, w.dot & line, w.digit & line, w.open & line, w.capitalR & line};
}
inline Masks<u128> masksOf(const Window& w0, const Window& w1, u128 line) {
    const auto join = [](uint64_t low, uint64_t high) { return u128(high) << 64 | low; };
    return {join(w0.space, w1.space) & line, join(w0.dot, w1.dot) & line, join(w0.digit, w1.digit) & line,
            join(w0.open, w1.open) & line, join(w0.capitalR, w1.capitalR) & line};
}

/// The value of 1 to 8 decimal digits (the caller has checked they are digits).
inline uint64_t digits8(const char* s, size_t n) {
    uint64_t v;
    std::memcpy(&v, s, 8);
    v = (v - 0x3030303030303030ull) & (n == 8 ? ~0ull : (uint64_t(1) << (8 * n)) - 1);
    v <<= 8 * (8 - n); // the first digit into the highest byte but n − 1
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    return v;
}

template <class M> inline bool allDigits(const Masks<M>& m, size_t from, size_t to) {
    const M want = span<M>(from, to);
    return (m.digit & want) == want;
}

/// A plain dotted address of four parts of 1 to 3 digits, each at most 255, 15 bytes at most.
template <class M>
inline bool address(const char* c, size_t from, size_t to, const Masks<M>& m, uint32_t& out) {
    const size_t n = to - from;
    if (n < 7 || n > 15) return false;
    const M all = span<M>(from, to);
    M dots = m.dot & all;
    if (((m.digit | dots) & all) != all || bitCount(dots) != 3) return false;
    const size_t d1 = pop(dots), d2 = pop(dots), d3 = pop(dots);
    const size_t n1 = d1 - from, n2 = d2 - d1 - 1, n3 = d3 - d2 - 1, n4 = to - d3 - 1;
    // Each part 1 to 3 digits (a part of 0 wraps around and fails too).
    if (n1 - 1 > 2 || n2 - 1 > 2 || n3 - 1 > 2 || n4 - 1 > 2) return false;
    return packAddress(c + from, n1, n2, n3, n4, out);
}

/// "client" or 1 to 5 digits up to 65535.
template <class M> inline bool port(const char* c, size_t from, size_t to, const Masks<M>& m, uint16_t& out) {
    const size_t n = to - from;
    if (n == 6 && std::memcmp(c + from, "client", 6) == 0) {
        out = 65535;
        return true;
    }
    if (n - 1 > 4 || !allDigits(m, from, to)) return false;
    const uint64_t v = digits8(c + from, n);
    if (v > 65535) return false;
    out = uint16_t(v);
    return true;
}

/// 1 to 18 digits: a count that always fits.
template <class M> inline bool count(const char* c, size_t from, size_t to, const Masks<M>& m, int64_t& out) {
    const size_t n = to - from;
    if (n - 1 > 17 || !allDigits(m, from, to)) return false;
    if (n <= 8) {
        out = int64_t(digits8(c + from, n));
    } else if (n <= 16) {
        out = int64_t(digits8(c + from, n - 8) * 100000000ull + digits8(c + to - 8, 8));
    } else {
        out = int64_t((digits8(c + from, n - 16) * 100000000ull + digits8(c + to - 16, 8)) * 100000000ull +
                      digits8(c + to - 8, 8));
    }
    return true;
}

/// A MAC field: "(" and its text, whose last byte is dropped; at most 15 bytes are kept.
inline void macField(size_t from, size_t to, uint16_t& at, uint8_t& length) {
    at = uint16_t(from + 1);
    const size_t n = to - from;
    length = uint8_t(n < 2 ? 0 : n - 2 > 15 ? 15 : n - 2);
}

/// The fields of a line of the given length whose masks hold only its own bytes.
template <class M> inline bool fields(const char* c, size_t length, const Masks<M>& m, CommonRecord& r) {
    // Runs of spaces would be collapsed before reading and a capital R may be a notice: both are
    // left to the general reading.
    if ((m.space & (m.space >> 1)) != 0 || m.capitalR != 0) return false;
    M spaces = m.space & ~M(1); // the first byte is dropped whatever it is
    if (bitCount(spaces) < 6) return false;
    const size_t protoEnd = pop(spaces);
    if (protoEnd == 1) return false;
    r.protoLen = uint16_t(protoEnd - 1 > 5 ? 5 : protoEnd - 1);

    size_t from = protoEnd + 1;
    size_t to = pop(spaces);
    if (!address(c, from, to, m, r.src)) return false;
    from = to + 1;
    r.srcMacAt = 0;
    if (c[from] == '(') {
        if (spaces == 0) return false;
        to = pop(spaces);
        macField(from, to, r.srcMacAt, r.srcMacLen);
        from = to + 1;
    }
    if (spaces == 0) return false;
    to = pop(spaces);
    if (!port(c, from, to, m, r.srcPort)) return false;
    from = to + 1;

    if (spaces == 0) return false;
    to = pop(spaces);
    if (!address(c, from, to, m, r.dst)) return false;
    from = to + 1;
    r.dstMacAt = 0;
    if (c[from] == '(') {
        if (spaces == 0) return false;
        to = pop(spaces);
        macField(from, to, r.dstMacAt, r.dstMacLen);
        from = to + 1;
    }
    if (spaces == 0) return false;
    to = pop(spaces);
    if (!port(c, from, to, m, r.dstPort)) return false;
    from = to + 1;

    if (spaces == 0) return false;
    to = pop(spaces);
    if (!count(c, from, to, m, r.sent)) return false;
    from = to + 1;
    // The received count runs to the next space, and what follows that space is the tail.
    to = spaces != 0 ? lowestBit(spaces) : length;
    if (!count(c, from, to, m, r.received)) return false;
    if (to < length) {
        r.tosAt = uint16_t(to + 1);
        const size_t tail = length - to - 1;
        r.tosLen = uint8_t(tail > 6 ? 6 : tail);
    } else {
        r.tosAt = 0;
        r.tosLen = 0;
    }
    r.length = uint32_t(length);
    return true;
}

/// A line of known length: its bytes past the length are ignored.
inline bool readLineOf(const char* c, size_t length, CommonRecord& r) {
    if (length < 2 || length > kMaxCommonLine) return false;
    const Window w0 = scanWindow(c);
    if (length < 64) return fields(c, length, masksOf(w0, below<uint64_t>(length)), r);
    const Window w1 = scanWindow(c + 64);
    return fields(c, length, masksOf(w0, w1, below<u128>(length)), r);
}

} // namespace

size_t readRun(const char* p, const char* end, bool atEnd, CommonRecord* out, size_t capacity,
               size_t& consumed) {
    const char* const start = p;
    size_t n = 0;
    while (n < capacity && p < end) {
        const size_t available = size_t(end - p);
        const Window w0 = scanWindow(p);
        const uint64_t ends0 = w0.eol & below<uint64_t>(available);
        size_t length;
        bool common;
        if (ends0 != 0) {
            length = lowestBit(ends0);
            common = length >= 2 && fields(p, length, masksOf(w0, below<uint64_t>(length)), out[n]);
        } else {
            if (available <= 64) break;
            const Window w1 = scanWindow(p + 64);
            const uint64_t ends1 = w1.eol & below<uint64_t>(available - 64);
            if (ends1 == 0) break;
            length = 64 + lowestBit(ends1);
            common = fields(p, length, masksOf(w0, w1, below<u128>(length)), out[n]);
        }
        if (!common) break;
        // CR LF, LF or a lone CR; a CR as the last byte may still be followed by an LF.
        size_t terminator = 1;
        if (p[length] == '\r') {
            if (length + 1 < available)
                terminator = p[length + 1] == '\n' ? 2 : 1;
            else if (!atEnd)
                break;
        }
        out[n].lineEnd = uint8_t(terminator);
        p += length + terminator;
        ++n;
    }
    consumed = size_t(p - start);
    return n;
}

bool readLine(const char* line, size_t length, CommonRecord& out) {
    return readLineOf(line, length, out);
}

} // namespace vdx::record_line::VDX_RECORD_LINE_ISA
