/*
 * Shared text helpers of the log parsers: a guard that resets the step bar, the turning of read
 * errors into run failures, a word-at-a-time scan of a line, the collapsing of repeated spaces,
 * byte-count parsing and the error texts of bad lines. scanLine feeds normalize, and the scan
 * relies on bytesEqual to test eight bytes at once. The error texts treat raw log bytes as code
 * page 1251 and build UTF-8.
 */
#include "log_text.h"

#include "analysis_state.h"
#include "platform/feedback.h"
#include "present/regional.h"
#include "tables/codepage.h"
#include "tables/record_table.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vdx {

namespace logtext {

StepProgressReset::~StepProgressReset() {
    feedback.setProgress(Feedback::Bar::Step, 0);
}

void rethrowAsRunFailure(const std::string& path) {
    try {
        // Rethrowing the exception being handled lets the catch clauses below sort it; with no
        // active exception, this would end the program.
        throw;
    } catch (const RunFailure&) {
        throw;
    } catch (const StoreError&) {
        throw;
    } catch (const std::exception& e) {
        // Any other exception becomes a read error of this file, with the path and the error's
        // text.
        throw RunFailure("Ошибка чтения файла " + path + ": " + failureText(e));
    }
}

// Eight bytes at a time: record lines are read by the million.
LineTraits scanLine(std::string_view line) {
    LineTraits t;
    const char* p = line.data();
    size_t n = line.size();
    uint64_t hitsR = 0, pairs = 0;
    uint64_t carry = 0; // high bit set when the previous word ended with a space
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        const uint64_t spaces = bytesEqual(w, ' ');
        hitsR |= bytesEqual(w, 'R');
        // spaces << 8 moves each space's mark onto the next byte's position, so a hit needs two
        // spaces side by side. carry does the same for the last byte of the previous word and the
        // first byte of this one.
        pairs |= (spaces & (spaces << 8)) | (spaces & carry);
        carry = spaces >> 56;
        // spaces >> 56 leaves the last byte's high bit at bit 7, which is where the first byte's
        // mark of the next word sits.
        carry = carry ? 0x80 : 0;
        p += 8;
        n -= 8;
    }
    // The byte loop carries on from the last word, so a pair of spaces split between a word and
    // the tail is still found.
    bool previousSpace = carry != 0;
    for (; n > 0; --n, ++p) {
        const bool space = *p == ' ';
        if (space && previousSpace) pairs = 1;
        if (*p == 'R') hitsR = 1;
        previousSpace = space;
    }
    t.doubleSpace = pairs != 0;
    t.capitalR = hitsR != 0;
    return t;
}

std::string_view normalize(std::string_view line, std::string& out) {
    return normalize(line, scanLine(line).doubleSpace, out);
}

std::string_view normalize(std::string_view line, bool doubleSpace, std::string& out) {
    // With nothing to collapse, the result is a view into line itself minus its first character;
    // an empty line stays empty.
    if (!doubleSpace) return line.empty() ? line : line.substr(1);
    out.clear();
    out.reserve(line.size());
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end) {
        const char c = *p++;
        out.push_back(c);
        if (c == ' ')
            while (p < end && *p == ' ')
                ++p;
    }
    // For example, " 12  34" is copied as " 12 34" and handed out as "12 34".
    return out.empty() ? std::string_view() : std::string_view(out).substr(1);
}

bool parseCount(std::string_view text, int64_t& out) {
    // Plain digits are by far the common case; eighteen always fit.
    if (!text.empty() && text.size() <= 18) {
        int64_t v = 0;
        size_t i = 0;
        for (; i < text.size(); ++i) {
            const unsigned d = static_cast<unsigned char>(text[i]) - '0';
            // The unsigned subtraction wraps bytes below '0' to large values, so one comparison
            // rejects every non-digit.
            if (d > 9) break;
            v = v * 10 + d;
        }
        if (i == text.size()) {
            out = v;
            return true;
        }
    } else if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
        // Longer plain digits are read exactly, not through a double, or refused beyond 64 bits.
        int64_t v = 0;
        // A digit string above the 64-bit maximum fails here with a range error.
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc()) return false;
        out = v;
        return true;
    }
    // Otherwise a floating-point text: optional sign, digits, the user's decimal separator,
    // an exponent; spaces around it are allowed.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty() || text.size() > 64) return false;
    char buf[65];
    size_t n = 0;
    const std::string& separator = regional().decimalSeparator;
    // A separator longer than one character is not used, and '.' is taken instead.
    const char sep = separator.size() == 1 ? separator[0] : '.';
    bool digits = false;
    for (char c : text) {
        if (c == sep) {
            // The user's separator becomes '.' for from_chars. With ',' as the separator, "2,5"
            // reads as 2.5, and a '.' in the text is refused.
            buf[n++] = '.';
        } else if (c == '.' && sep != '.') {
            return false;
        } else {
            if (c >= '0' && c <= '9') digits = true;
            buf[n++] = c;
        }
    }
    if (!digits) return false;
    const char* first = buf;
    // from_chars accepts a leading '-' but not a '+', so a leading plus is stepped over.
    if (*first == '+') ++first;
    double d = 0;
    const auto r = std::from_chars(first, buf + n, d, std::chars_format::general);
    // The whole buffer must be read, so trailing text such as "12abc" fails; infinities and NaN
    // are refused.
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(d)) return false;
    // Rounds in the current rounding mode, which by default sends halves to the even neighbour:
    // 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(d);
    // The bounds are minus and plus 2^63, both excluded, so the cast below stays within int64_t.
    if (!(rounded > -9.2233720368547758e18 && rounded < 9.2233720368547758e18)) return false;
    out = static_cast<int64_t>(rounded);
    return true;
}

std::string lineError(std::string_view date, std::string_view time, std::string_view src,
                      std::string_view dst, std::string_view tail) {
    std::string s;
    s.reserve(128);
    s += "Время ";
    appendCp1251AsUtf8(s, date);
    s += ' ';
    appendCp1251AsUtf8(s, time);
    s += " - IP источника \"";
    appendCp1251AsUtf8(s, src);
    s += "\" IP назначения \"";
    appendCp1251AsUtf8(s, dst);
    s += "\" ";
    // The tail is appended without conversion, because notIntegerTail has already converted its
    // log bytes.
    s += tail;
    return s;
}

std::string notIntegerTail(std::string_view number) {
    std::string s = "Неверный тип полей Recv или Send (\"";
    appendCp1251AsUtf8(s, number);
    s += "\" не является целым)";
    return s;
}

// The date is quoted and its bytes are converted from code page 1251.
std::string badDateText(std::string_view date) {
    return "'" + cp1251ToUtf8(date) + "' - неверная дата";
}
std::string badTimeText(std::string_view time) {
    return "'" + cp1251ToUtf8(time) + "' - неверное время";
}

} // namespace logtext
} // namespace vdx
