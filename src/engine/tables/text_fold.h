#pragma once

#include <string>
#include <string_view>

namespace vdx {

/// Compares UTF-8 texts without regard to letter case (Latin and Cyrillic letters).
int compareFolded(std::string_view a, std::string_view b);

/// Lower-cases Latin and Cyrillic letters of UTF-8 text.
std::string foldCase(std::string_view s);

/// The text without the spaces at its two ends (as a stored number or flag is read).
std::string_view trimSpaces(std::string_view s);

} // namespace vdx
