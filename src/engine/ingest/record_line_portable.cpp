// The one-pass reading of common record lines in plain C++: eight bytes at a time in a 64-bit
// word. Also chooses the reader for this processor.

#include <cstdint>
#include <cstring>

namespace vdx::record_line::portable {
namespace {

struct Window {
    uint64_t space, eol, dot, digit, open, capitalR;
};

// High bit of every byte of w that equals b.
inline uint64_t equalBytes(uint64_t w, uint64_t b) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = w ^ (b * 0x0101010101010101ull);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// High bit of every byte of w that is a decimal digit.
inline uint64_t digitBytes(uint64_t w) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t low7 = w & ~kHigh;
    const uint64_t atLeast0 = low7 + 0x5050505050505050ull; // 0x30 and up reach the high bit
    const uint64_t above9 = low7 + 0x4646464646464646ull;   // 0x3A and up reach it
    return atLeast0 & ~above9 & ~w & kHigh;
}

// The high bits of the eight bytes as eight bits, byte 0 in bit 0.
inline uint64_t gather(uint64_t high) {
    return ((high >> 7) * 0x0102040810204080ull) >> 56;
}

inline Window scanWindow(const char* p) {
    Window w{};
    for (unsigned i = 0; i < 8; ++i) {
        uint64_t v;
        std::memcpy(&v, p + 8 * i, 8);
        const unsigned shift = 8 * i;
        w.space |= gather(equalBytes(v, ' ')) << shift;
        w.eol |= gather(equalBytes(v, '\r') | equalBytes(v, '\n')) << shift;
        w.dot |= gather(equalBytes(v, '.')) << shift;
        w.digit |= gather(digitBytes(v)) << shift;
        w.open |= gather(equalBytes(v, '(')) << shift;
        w.capitalR |= gather(equalBytes(v, 'R')) << shift;
    }
    return w;
}

inline uint64_t lowBits(size_t n) {
    return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
}

// The value of 1 to 3 decimal digits.
inline uint32_t octet(const char* s, size_t n) {
    uint32_t v = uint32_t(s[0] - '0');
    if (n > 1) v = v * 10 + uint32_t(s[1] - '0');
    if (n > 2) v = v * 10 + uint32_t(s[2] - '0');
    return v;
}

inline bool packAddress(const char* s, size_t n1, size_t n2, size_t n3, size_t n4, uint32_t& out) {
    const uint32_t o1 = octet(s, n1);
    s += n1 + 1;
    const uint32_t o2 = octet(s, n2);
    s += n2 + 1;
    const uint32_t o3 = octet(s, n3);
    s += n3 + 1;
    const uint32_t o4 = octet(s, n4);
    if ((o1 | o2 | o3 | o4) > 255) return false;
    out = o1 << 24 | o2 << 16 | o3 << 8 | o4;
    return true;
}

} // namespace
} // namespace vdx::record_line::portable

#define VDX_RECORD_LINE_ISA portable
#include "record_line_kernel.h"

#include <atomic>

namespace vdx::record_line {

const Reader& portableReader() {
    static const Reader reader{portable::readRun, portable::readLine, "portable"};
    return reader;
}

namespace {
std::atomic<bool> g_forcePortable{false};

const Reader& processorReader() {
    static const Reader& reader = []() -> const Reader& {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        if (avx2Reader() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
            __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt"))
            return *avx2Reader();
#endif
        return portableReader();
    }();
    return reader;
}
} // namespace

const Reader& bestReader() {
    return g_forcePortable.load(std::memory_order_relaxed) ? portableReader() : processorReader();
}

void forcePortableReader(bool on) {
    g_forcePortable.store(on, std::memory_order_relaxed);
}

#if !defined(__x86_64__)
const Reader* avx2Reader() {
    return nullptr;
}
#endif

} // namespace vdx::record_line
