/*
 * Converts between dotted IPv4 text and the packed Address value, and between port text and Port,
 * over one strict decimal reader; the parsers tell text that is no number (Conversion) from a
 * number out of range (Range).
 */
#include "address.h"

#include <charconv>

namespace vdx {
namespace {

// Reads the whole text as a decimal number; spaces, signs and other characters fail.
ConvError readOctet(std::string_view text, int64_t& out) {
    int64_t value = 0;
    if (!parseDecimalInt(text, value)) return ConvError::Conversion;
    out = value;
    return ConvError::None;
}

} // namespace

// One leading '+' is skipped and "+-" refused, since from_chars would take the '-' itself; the
// number must use every character, so " 12" and "12a" fail, and overflow fails through
// from_chars's error.
bool parseDecimalInt(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-') return false;
    }
    const auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

ConvError parseAddress(std::string_view text, Address& out) {
    int64_t parts[4] = {0, 0, 0, 0};
    // Parts fill from index 3 down, so the first part lands in the top byte; a fifth part finds i
    // below zero and gives Range.
    int i = 3;
    for (size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.')) {
        int64_t n = 0;
        if (readOctet(text.substr(0, dot), n) != ConvError::None) return ConvError::Conversion;
        if (n < 0 || n > 255 || i < 0) return ConvError::Range;
        parts[i] = n;
        text.remove_prefix(dot + 1);
        --i;
    }
    int64_t n = 0;
    if (readOctet(text.substr(0, 4), n) != ConvError::None) return ConvError::Conversion;
    if (n < 0 || n > 255 || i < 0) return ConvError::Range;
    parts[i] = n;
    out = (parts[3] << 24) | (parts[2] << 16) | (parts[1] << 8) | parts[0];
    return ConvError::None;
}

void appendAddress(std::string& out, Address value) {
    const uint32_t v = static_cast<uint32_t>(value);
    if (v == 0) return;
    char buf[16];
    char* p = buf;
    for (int shift = 24; shift >= 0; shift -= 8) {
        p = std::to_chars(p, buf + sizeof buf, (v >> shift) & 0xFF).ptr;
        if (shift) *p++ = '.';
    }
    out.append(buf, p);
}

std::string formatAddress(Address value) {
    std::string out;
    appendAddress(out, value);
    return out;
}

ConvError parsePort(std::string_view text, Port& out) {
    // A literal 65535 parses to the same value as "client", so formatPort gives it back as
    // "client".
    if (text == "client") {
        out = kClientPort;
        return ConvError::None;
    }
    int64_t n = 0;
    if (!parseDecimalInt(text, n)) return ConvError::Conversion;
    if (n < 0 || n > 65535) return ConvError::Range;
    out = static_cast<Port>(n);
    return ConvError::None;
}

std::string formatPort(Port port) {
    return port == kClientPort ? std::string("client") : std::to_string(port);
}

} // namespace vdx
