#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace vdx {

/// One value for formatValues: a text for "%s" or a number for "%n" and "%f". A text argument
/// only refers to its characters, which must outlive the call (temporaries of the calling
/// expression do).
class FormatArg {
public:
    FormatArg(std::string_view text) : m_text(text) {}
    FormatArg(const char* text) : m_text(text) {}
    FormatArg(const std::string& text) : m_text(text) {}
    template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
        FormatArg(T number)
        : m_number(static_cast<double>(number)), m_isNumber(true) {}

    bool isNumber() const { return m_isNumber; }
    double number() const { return m_number; }
    std::string_view text() const { return m_text; }

private:
    std::string_view m_text;
    double m_number = 0.0;
    bool m_isNumber = false;
};

/// Copies the pattern and replaces each conversion with the next argument:
/// - "%s": the text; "%Ws" right-justifies it and "%-Ws" left-justifies it in W characters.
/// - "%W.Dn": the number rounded to D decimals (halves away from zero), its integer part grouped
///   in threes with the regional group separator, then the regional decimal separator and
///   exactly D digits when D > 0; right-justified in W characters ("-" left-justifies).
///   W may be absent; without ".D" two decimals are printed. A number that rounds to zero
///   prints without a sign.
/// - "%W.Df": the same without group separators.
///   Rounding works on the magnitude written with 18 significant digits: the digit after the
///   D-th decimal decides, and digits past the 18th significant one print as zeros. NaN and
///   the infinities print as "NAN", "INF" and "-INF".
/// - "%%": a single "%".
/// Widths count characters, not bytes, and never cut a longer text. A conversion that is
/// unknown, lacks its argument or gets the other kind of argument is copied unchanged, so that
/// a wrong pattern shows on screen instead of failing.
std::string formatValues(std::string_view pattern, std::span<const FormatArg> args);
inline std::string formatValues(std::string_view pattern, std::initializer_list<FormatArg> args) {
    return formatValues(pattern, std::span<const FormatArg>(args.begin(), args.size()));
}

/// Appends the number as "%W.Dn" does, right-justified in width characters.
void appendGrouped(std::string& out, double value, int decimals, int width = 0);

/// Appends the number as "%W.Df" does, right-justified in width characters.
void appendFixed(std::string& out, double value, int decimals, int width = 0);

/// The number of characters (UTF-8 code points) in text; the unit of every width.
std::size_t displayLength(std::string_view text);

} // namespace vdx
