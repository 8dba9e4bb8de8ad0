#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vdx::logtext {

/// Copies line into out with every run of two or more spaces made one, then drops the first
/// character; the form in which record fields are read.
void normalize(std::string_view line, std::string& out);

/// The text up to the next space, removed from rest together with that space. When no space is
/// left the field is empty and rest stays as it is.
inline std::string_view takeField(std::string_view& rest) {
    const size_t space = rest.find(' ');
    if (space == std::string_view::npos) return {};
    const std::string_view field = rest.substr(0, space);
    rest.remove_prefix(space + 1);
    return field;
}

inline std::string_view firstChars(std::string_view s, size_t n) { return s.substr(0, n); }

/// Reads a byte count: a decimal number, a fraction written with the user's decimal separator
/// allowed, rounded to a whole number (halves to the even neighbour). False when the text is not
/// a number or does not fit a 64-bit count.
bool parseCount(std::string_view text, int64_t& out);

/// "Время <date> <time> - IP источника "<src>" IP назначения "<dst>" " + tail, the common head of
/// the line-error texts; raw log bytes are converted to UTF-8.
std::string lineError(std::string_view date, std::string_view time, std::string_view src, std::string_view dst,
                      std::string_view tail);
/// The tail of a line error whose count did not convert.
std::string notIntegerTail(std::string_view number);
inline constexpr std::string_view kBrokenLineTail = "Обрыв строки.";

std::string badDateText(std::string_view date);
std::string badTimeText(std::string_view time);

} // namespace vdx::logtext
