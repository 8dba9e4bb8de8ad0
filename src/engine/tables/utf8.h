#pragma once

#include <string>
#include <string_view>

namespace vdx::utf8 {

/// Decodes the code point at s[i] and advances i; a byte that does not start valid UTF-8 passes
/// as itself, so every input is read to its end.
inline char32_t next(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80 || i + 1 >= s.size()) {
        ++i;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        const char32_t cp = (char32_t(c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        i += 2;
        return cp;
    }
    if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
        const char32_t cp = (char32_t(c & 0x0F) << 12) |
                            (char32_t(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                            (static_cast<unsigned char>(s[i + 2]) & 0x3F);
        i += 3;
        return cp;
    }
    ++i;
    return c;
}

/// Appends a code point of the Basic Multilingual Plane.
inline void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

/// The text cut to at most n characters, as a text field of n characters keeps it.
inline std::string_view firstChars(std::string_view s, size_t n) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (chars++ == n) return s.substr(0, i);
    }
    return s;
}

} // namespace vdx::utf8
