/*
 * Implements formatValues and its number helpers. A number is first reduced by RoundedDecimal to
 * an 18-digit decimal magnitude rounded at the wanted decimal; appendNumber then computes the
 * total length, pads, and writes the sign, the integer digits with optional group separators and
 * the decimals from it. formatValues scans the pattern for '%' conversions, reads the justify
 * flag, width and decimals, and hands each matching argument to appendJustified or appendNumber.
 * Separators come from regional(), and every width is counted in UTF-8 code points by
 * displayLength.
 */
#include "number_format.h"

#include "regional.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vdx {

namespace {

constexpr int kSignificantDigits = 18;

// A magnitude rounded to a number of decimals: digit i (counted from the most significant one)
// is m_digits[i] for 0 <= i < m_count and zero elsewhere; the first m_pointPos digits form the
// integer part, so m_pointPos may be zero or negative for values below 1.
class RoundedDecimal {
public:
    RoundedDecimal(double magnitude, int decimals) {
        // to_chars rounds exactly from the binary value, so the 18 digits are the true ones.
        char text[40];
        // Precision 17 after the point plus the leading digit gives the 18 digits; the magnitude
        // has no sign, so the text starts with a digit.
        const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                          kSignificantDigits - 1);
        // Layout: d.ddddddddddddddddde+XX
        m_digits[0] = text[0];
        // Copying skips the '.' at text[1], so m_digits holds the 18 digits without a gap.
        std::memcpy(m_digits + 1, text + 2, kSignificantDigits - 1);
        // After the 18 digits, the point and the 'e', the exponent's sign sits at index 20.
        const char* expText = text + kSignificantDigits + 2;
        const bool expNegative = *expText == '-';
        int exponent = 0;
        std::from_chars(expText + 1, result.ptr, exponent);
        // An exponent e puts e+1 digits before the point: 1.5e+02 is 150 with pointPos 3, and
        // 1.5e-02 is 0.015 with pointPos -1.
        m_pointPos = (expNegative ? -exponent : exponent) + 1;

        // keep counts the digits through the last wanted decimal: 123.456 with 2 decimals keeps
        // 3+2 = 5 digits, and digit 5 ('6') rounds them up to 12346, that is 123.46.
        const int keep = m_pointPos + decimals;
        if (keep >= kSignificantDigits) {
            m_count = kSignificantDigits;
        } else if (keep < 0) {
            m_count = 0;
        } else {
            // keep 0 still rounds: 0.006 to 2 decimals has pointPos -2, and its first digit '6'
            // carries into a single '1' with pointPos -1, giving 0.01.
            m_count = keep;
            if (m_digits[keep] >= '5') roundUp();
        }
    }

    // Digits outside the kept range read as '0', which gives small values their leading zeros and
    // fills decimals past the 18th digit.
    char digit(int index) const { return index >= 0 && index < m_count ? m_digits[index] : '0'; }
    int pointPos() const { return m_pointPos; }

    // A magnitude that rounds to zero lets the caller drop the sign, so -0.001 at 2 decimals
    // prints without a minus.
    bool isZero() const {
        for (int i = 0; i < m_count; ++i)
            if (m_digits[i] != '0') return false;
        return true;
    }

private:
    void roundUp() {
        int i = m_count - 1;
        while (i >= 0 && m_digits[i] == '9')
            m_digits[i--] = '0';
        if (i >= 0) {
            ++m_digits[i];
            return;
        }
        // Carried out of the leading digit: 999.9 becomes 1000 and gains an integer digit.
        m_digits[0] = '1';
        // roundUp runs only when fewer than 18 digits are kept, so the gained digit still fits the
        // array.
        for (int k = 1; k <= m_count; ++k)
            m_digits[k] = '0';
        ++m_count;
        ++m_pointPos;
    }

    char m_digits[kSignificantDigits + 2] = {};
    int m_count = 0;
    int m_pointPos = 0;
};

void appendSpaces(std::string& out, std::size_t count) {
    out.append(count, ' ');
}

void appendJustified(std::string& out, std::string_view text, std::size_t width, bool leftJustify) {
    // Padding counts code points, so a two-byte no-break space takes one column.
    const std::size_t length = displayLength(text);
    const std::size_t padding = width > length ? width - length : 0;
    if (!leftJustify) appendSpaces(out, padding);
    out.append(text);
    if (leftJustify) appendSpaces(out, padding);
}

void appendNumber(std::string& out, double value, int decimals, bool grouped, int width, bool leftJustify) {
    if (decimals < 0) decimals = 0;
    const std::size_t fieldWidth = width > 0 ? static_cast<std::size_t>(width) : 0;
    // Non-finite values skip rounding, since to_chars would not write them in the d.ddd layout.
    if (!std::isfinite(value)) {
        appendJustified(out, std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF"), fieldWidth,
                        leftJustify);
        return;
    }

    const RoundedDecimal number(std::fabs(value), decimals);
    const RegionalFormat& format = regional();
    const bool negative = std::signbit(value) && !number.isZero();
    // Values below 1 still print one integer digit: 0.015 has pointPos -1, so the digit index
    // starts at -2, which reads '0', and the result at 2 decimals is 0.02.
    const int intDigits = number.pointPos() > 0 ? number.pointPos() : 1;
    const int intStart = number.pointPos() > 0 ? 0 : number.pointPos() - 1;
    // One separator goes before each full group after the first: 7 integer digits get 2.
    const int groups = grouped ? (intDigits - 1) / 3 : 0;

    // Padding goes first, so the length has to be known before any digit is written.
    std::size_t length = (negative ? 1 : 0) + static_cast<std::size_t>(intDigits) +
                         static_cast<std::size_t>(groups) * displayLength(format.groupSeparator);
    if (decimals > 0) length += displayLength(format.decimalSeparator) + static_cast<std::size_t>(decimals);
    const std::size_t padding = fieldWidth > length ? fieldWidth - length : 0;

    out.reserve(out.size() + padding + length + 8);
    if (!leftJustify) appendSpaces(out, padding);
    if (negative) out.push_back('-');
    for (int k = 0; k < intDigits; ++k) {
        // A separator goes where the digits still to print are a multiple of three, so 1234567
        // becomes 1 234 567.
        if (grouped && k > 0 && (intDigits - k) % 3 == 0) out.append(format.groupSeparator);
        out.push_back(number.digit(intStart + k));
    }
    if (decimals > 0) {
        out.append(format.decimalSeparator);
        // Decimals continue right after the integer digits, at digit index pointPos.
        const int fracStart = number.pointPos();
        for (int k = 0; k < decimals; ++k)
            out.push_back(number.digit(fracStart + k));
    }
    if (leftJustify) appendSpaces(out, padding);
}

// Reads a run of digits; absurd widths saturate instead of overflowing.
int readCount(std::string_view pattern, std::size_t& pos) {
    int value = 0;
    while (pos < pattern.size() && pattern[pos] >= '0' && pattern[pos] <= '9') {
        if (value < 100000) value = value * 10 + (pattern[pos] - '0');
        ++pos;
    }
    return value;
}

} // namespace

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point counts
// once.
std::size_t displayLength(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

void appendGrouped(std::string& out, double value, int decimals, int width) {
    appendNumber(out, value, decimals, true, width, false);
}

void appendFixed(std::string& out, double value, int decimals, int width) {
    appendNumber(out, value, decimals, false, width, false);
}

std::string formatValues(std::string_view pattern, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    std::size_t nextArg = 0;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t percent = pattern.find('%', pos);
        if (percent == std::string_view::npos) {
            out.append(pattern.substr(pos));
            break;
        }
        out.append(pattern.substr(pos, percent - pos));
        pos = percent + 1;
        if (pos < pattern.size() && pattern[pos] == '%') {
            out.push_back('%');
            ++pos;
            continue;
        }

        const bool leftJustify = pos < pattern.size() && pattern[pos] == '-';
        if (leftJustify) ++pos;
        const int width = readCount(pattern, pos);
        int decimals = 2;
        if (pos < pattern.size() && pattern[pos] == '.') {
            ++pos;
            decimals = readCount(pattern, pos);
        }
        // A pattern that ends inside a conversion, such as "%12", is copied unchanged from its
        // '%'.
        if (pos >= pattern.size()) {
            out.append(pattern.substr(percent));
            break;
        }
        // OR-ing with 0x20 lowers an ASCII letter, so 'N' and 'n' act alike.
        const char kind = static_cast<char>(pattern[pos] | 0x20);
        ++pos;
        const std::string_view conversion = pattern.substr(percent, pos - percent);
        // An unknown letter such as 'd' uses up no argument.
        if (kind != 's' && kind != 'n' && kind != 'f') {
            out.append(conversion);
            continue;
        }

        // The argument is used up even when its kind does not match, so the next conversion takes
        // the argument after it.
        const FormatArg* arg = nextArg < args.size() ? &args[nextArg++] : nullptr;
        if (arg == nullptr || arg->isNumber() != (kind != 's')) {
            out.append(conversion);
        } else if (kind == 's') {
            appendJustified(out, arg->text(), static_cast<std::size_t>(width), leftJustify);
        } else {
            appendNumber(out, arg->number(), decimals, kind == 'n', width, leftJustify);
        }
    }
    return out;
}

} // namespace vdx
