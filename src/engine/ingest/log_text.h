#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vdx {
class Feedback;
}

namespace vdx::logtext {

/// Puts the step progress bar back to 0 when the reading of a file ends, however it ends.
struct StepProgressReset {
    Feedback& feedback;
    ~StepProgressReset();
};

/// Called inside a catch block: failures that end the run pass on as they are; any other error
/// is a read error of the file and ends the run with its own text.
[[noreturn]] void rethrowAsRunFailure(const std::string& path);

/// High bit of every byte of w that equals the byte b, exactly (no false hits): eight bytes of a
/// line looked at in one step.
inline uint64_t bytesEqual(uint64_t w, uint64_t b) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = w ^ (b * 0x0101010101010101ull);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

/// The line with every run of two or more spaces made one and its first character dropped: the
/// form in which record fields are read. Points into line when nothing needs collapsing,
/// otherwise into scratch.
std::string_view normalize(std::string_view line, std::string& scratch);

/// What one pass over a line finds: a run of two spaces (the line needs collapsing) and the
/// letter "R" (it may hold the word "Realtime").
struct LineTraits {
    bool doubleSpace = false;
    bool capitalR = false;
};
LineTraits scanLine(std::string_view line);

/// normalize() for a line already scanned.
std::string_view normalize(std::string_view line, bool doubleSpace, std::string& scratch);

/// The text up to the next space, removed from rest together with that space. When no space is
/// left the field is empty and rest stays as it is.
inline std::string_view takeField(std::string_view& rest) {
    // Fields are short: a plain loop beats a library search here.
    const char* p = rest.data();
    const size_t n = rest.size();
    for (size_t i = 0; i < n; ++i)
        if (p[i] == ' ') {
            const std::string_view field(p, i);
            rest.remove_prefix(i + 1);
            return field;
        }
    return {};
}

/// Position of the first space, or npos.
inline size_t findSpace(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == ' ') return i;
    return std::string_view::npos;
}

inline std::string_view firstChars(std::string_view s, size_t n) {
    return s.substr(0, n);
}

/// Reads a byte count: a decimal number, a fraction written with the user's decimal separator
/// allowed, rounded to a whole number (halves to the even neighbour). False when the text is not
/// a number or does not fit a 64-bit count.
bool parseCount(std::string_view text, int64_t& out);

/// "Время <date> <time> - IP источника "<src>" IP назначения "<dst>" " + tail, the common head of
/// the line-error texts; raw log bytes are converted to UTF-8.
std::string lineError(std::string_view date, std::string_view time, std::string_view src,
                      std::string_view dst, std::string_view tail);
/// The tail of a line error whose count did not convert.
std::string notIntegerTail(std::string_view number);
inline constexpr std::string_view kBrokenLineTail = "Обрыв строки.";

std::string badDateText(std::string_view date);
std::string badTimeText(std::string_view time);

} // namespace vdx::logtext
