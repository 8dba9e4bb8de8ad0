// The one-pass reading of common record lines with AVX2: a window of 64 bytes classified in
// two 32-byte steps. Compiled with AVX2 enabled and used only when the processor has it.

#include <cstdint>
#include <immintrin.h>

namespace vdx::record_line::avx2 {
namespace {

struct Window {
    uint64_t space, eol, dot, digit, open, capitalR;
};

inline uint64_t bitsOf(__m256i low, __m256i high) {
    return uint64_t(uint32_t(_mm256_movemask_epi8(low))) | uint64_t(uint32_t(_mm256_movemask_epi8(high)))
                                                               << 32;
}

inline Window scanWindow(const char* p) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const auto is = [](__m256i x, char c) { return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(c)); };
    const auto digit = [](__m256i x) {
        const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8('0'));
        return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
    };
    Window w;
    w.space = bitsOf(is(a, ' '), is(b, ' '));
    w.eol = bitsOf(_mm256_or_si256(is(a, '\r'), is(a, '\n')), _mm256_or_si256(is(b, '\r'), is(b, '\n')));
    w.dot = bitsOf(is(a, '.'), is(b, '.'));
    w.digit = bitsOf(digit(a), digit(b));
    w.open = bitsOf(is(a, '('), is(b, '('));
    w.capitalR = bitsOf(is(a, 'R'), is(b, 'R'));
    return w;
}

inline uint64_t lowBits(size_t n) {
    // The instruction looks at the low byte of n only.
    return _bzhi_u64(~uint64_t(0), unsigned(n < 64 ? n : 64));
}

// For each way four parts of 1 to 3 digits can lie (index (n1 − 1) · 27 + (n2 − 1) · 9 +
// (n3 − 1) · 3 + n4 − 1), where each digit goes: part k takes bytes 4k .. 4k + 2 as hundreds,
// tens and units, missing leading digits and byte 4k + 3 zero (index 0x80).
struct AddressShuffles {
    alignas(16) uint8_t at[81][16];
};
constexpr AddressShuffles makeAddressShuffles() {
    AddressShuffles t{};
    for (int index = 0; index < 81; ++index) {
        const int lengths[4] = {index / 27 + 1, index / 9 % 3 + 1, index / 3 % 3 + 1, index % 3 + 1};
        int start = 0;
        for (int part = 0; part < 4; ++part) {
            for (int k = 0; k < 3; ++k) {
                const int digit = k - (3 - lengths[part]);
                t.at[index][part * 4 + k] = digit >= 0 ? uint8_t(start + digit) : 0x80;
            }
            t.at[index][part * 4 + 3] = 0x80;
            start += lengths[part] + 1; // past the dot
        }
    }
    return t;
}
constexpr AddressShuffles kAddressShuffles = makeAddressShuffles();

inline bool packAddress(const char* s, size_t n1, size_t n2, size_t n3, size_t n4, uint32_t& out) {
    const size_t index = (n1 - 1) * 27 + (n2 - 1) * 9 + (n3 - 1) * 3 + (n4 - 1);
    const __m128i digits =
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), _mm_set1_epi8('0'));
    const __m128i placed = _mm_shuffle_epi8(
        digits, _mm_load_si128(reinterpret_cast<const __m128i*>(kAddressShuffles.at[index])));
    const __m128i pairs =
        _mm_maddubs_epi16(placed, _mm_setr_epi8(100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0));
    const __m128i parts = _mm_madd_epi16(pairs, _mm_set1_epi16(1));
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(parts, _mm_set1_epi32(255))) != 0) return false;
    // The first part is the most significant byte.
    const __m128i bytes =
        _mm_shuffle_epi8(parts, _mm_setr_epi8(12, 8, 4, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    out = uint32_t(_mm_cvtsi128_si32(bytes));
    return true;
}

} // namespace
} // namespace vdx::record_line::avx2

#define VDX_RECORD_LINE_ISA avx2
#include "record_line_kernel.h"

namespace vdx::record_line {

const Reader* avx2Reader() {
    static const Reader reader{avx2::readRun, avx2::readLine, "avx2"};
    return &reader;
}

} // namespace vdx::record_line
