#pragma once

#include <string>
#include <string_view>

namespace vdx {

/// Windows-1251 text to UTF-8. ASCII passes through unchanged.
std::string cp1251ToUtf8(std::string_view text);
/// Appends the UTF-8 form of Windows-1251 text.
void appendCp1251AsUtf8(std::string& out, std::string_view text);
/// UTF-8 text to Windows-1251; characters the code page lacks become '?'.
std::string utf8ToCp1251(std::string_view text);
/// True when every byte is below 0x80.
bool isAscii(std::string_view text);

} // namespace vdx
