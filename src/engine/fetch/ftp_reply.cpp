/*
 * Gathers control-connection replies from a byte stream and reads values out of reply texts. The
 * caller feeds bytes until state() leaves Incomplete, then calls take() and feeds the bytes that
 * feed() did not take to the next reply; after Malformed, badLine() holds the offending line. feed
 * collects characters into lines, endLine decides whether each line starts, continues or ends a
 * reply, and take hands the reply over and clears the parser. The free functions read the SIZE,
 * EPSV and PASV replies and a size announced in a preliminary reply, and build the PORT argument.
 */
#include "ftp_reply.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace vdx::ftp {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits at text[i] into out (at most max); advances i past them.
bool readNumber(std::string_view text, size_t& i, int64_t max, int64_t& out) {
    const size_t start = i;
    int64_t value = 0;
    while (i < text.size() && isDigit(text[i])) {
        const int digit = text[i] - '0';
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
        ++i;
    }
    out = value;
    return i > start;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

// The loop ends on the byte after the reply's last '\n' because the state leaves Incomplete there;
// the returned count tells the caller where the next reply begins. The byte limit also counts
// bytes dropped from long lines.
size_t ReplyParser::feed(std::string_view bytes) {
    size_t taken = 0;
    while (taken < bytes.size() && m_state == State::Incomplete) {
        const char c = bytes[taken++];
        if (++m_replyBytes > kMaxReplyBytes) {
            m_state = State::TooLong;
            break;
        }
        if (c == '\n') {
            endLine();
        } else if (m_line.size() < kMaxKeptLine) {
            m_line += c;
        }
    }
    return taken;
}

void ReplyParser::endLine() {
    // Removes the CR of a CR LF line end.
    if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
    const std::string_view line = m_line;
    if (!m_started) {
        // Blank lines between replies carry nothing.
        if (line.empty()) {
            // Clearing the count keeps blank lines from using up the next reply's byte limit.
            m_replyBytes = 0;
            return;
        }
        // Accepts "220 text", "220-text" and a bare "220", but not "2200" or "620 x".
        const bool coded = line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && isDigit(line[1]) &&
                           isDigit(line[2]) && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        if (!coded) {
            // m_line is left as it is, so badLine() can show it.
            m_state = State::Malformed;
            return;
        }
        m_started = true;
        m_reply.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        m_multiLine = line.size() > 3 && line[3] == '-';
        m_reply.text.assign(line.substr(std::min<size_t>(4, line.size())));
        if (!m_multiLine) m_state = State::Complete;
        m_line.clear();
        return;
    }
    // Inside a multi-line reply, a line ends the reply only when it starts with the same three
    // digits followed by a blank or nothing; a line with another code is kept whole as text.
    const bool sameCode = line.size() >= 3 && line[0] - '0' == m_reply.code / 100 &&
                          line[1] - '0' == m_reply.code / 10 % 10 && line[2] - '0' == m_reply.code % 10;
    std::string_view text = line;
    if (sameCode && (line.size() == 3 || line[3] == ' ')) {
        m_state = State::Complete;
        text = line.substr(std::min<size_t>(4, line.size()));
    } else if (sameCode && line[3] == '-') {
        text = line.substr(4);
    }
    // The text grows only while it is below kMaxKeptText, and the slice keeps it from going over
    // that length.
    if (m_reply.text.size() < kMaxKeptText) {
        m_reply.text += '\n';
        m_reply.text.append(text.substr(0, kMaxKeptText - m_reply.text.size()));
    }
    m_line.clear();
}

Reply ReplyParser::take() {
    // Clears every field, the state included, so the parser can also start again after Malformed
    // or TooLong.
    Reply out = std::move(m_reply);
    m_reply = {};
    m_started = false;
    m_multiLine = false;
    m_line.clear();
    m_replyBytes = 0;
    m_state = State::Incomplete;
    return out;
}

void ReplyParser::reset() {
    take();
}

// The whole trimmed text must be digits: "1234" gives 1234, while "12 bytes" and "-5" give
// nothing.
std::optional<int64_t> sizeFromReply(const Reply& reply) {
    if (reply.code != 213) return std::nullopt;
    const std::string_view text = trimmed(reply.text);
    int64_t size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec != std::errc() || end != text.data() + text.size() || size < 0 || text.empty() ||
        !isDigit(text.front()))
        return std::nullopt;
    return size;
}

// The delimiter must be printable ASCII and not a digit. It appears three times, then the port (1
// to 65535), then the delimiter again and ')'.
std::optional<uint16_t> epsvPort(std::string_view text) {
    const size_t open = text.find('(');
    if (open == std::string_view::npos || open + 1 >= text.size()) return std::nullopt;
    const char d = text[open + 1];
    if (d < 33 || d > 126 || isDigit(d)) return std::nullopt;
    size_t i = open + 1;
    for (int k = 0; k < 3; ++k, ++i)
        if (i >= text.size() || text[i] != d) return std::nullopt;
    int64_t port = 0;
    if (!readNumber(text, i, 65535, port) || port == 0) return std::nullopt;
    if (i + 1 >= text.size() || text[i] != d || text[i + 1] != ')') return std::nullopt;
    return uint16_t(port);
}

// Each run of six numbers is tried only from the first digit of a number. "(192,168,1,2,4,1)"
// gives port 4 * 256 + 1 = 1025. A port of 0 ends the search with nothing rather than trying a
// later run.
std::optional<PasvAddress> pasvAddress(std::string_view text) {
    // The numbers may stand in parentheses or not; the first run of six separated by commas counts.
    for (size_t start = 0; start < text.size(); ++start) {
        if (!isDigit(text[start]) || (start > 0 && isDigit(text[start - 1]))) continue;
        int64_t parts[6] = {};
        size_t i = start;
        int n = 0;
        for (; n < 6; ++n) {
            if (n > 0) {
                if (i >= text.size() || text[i] != ',') break;
                ++i;
            }
            if (!readNumber(text, i, 255, parts[n])) break;
        }
        if (n < 6 || (i < text.size() && isDigit(text[i]))) continue;
        PasvAddress out;
        out.ipv4 = uint32_t(parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3]);
        out.port = uint16_t(parts[4] << 8 | parts[5]);
        if (out.port == 0) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

std::string portArgument(uint32_t ipv4, uint16_t port) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += std::to_string((ipv4 >> shift) & 255) + ",";
    return out + std::to_string(port >> 8) + "," + std::to_string(port & 255);
}

// Each '(' is tried in turn: digits, one blank, then "bytes)" in any case. "(2 files) (1234
// BYTES)" gives 1234.
std::optional<int64_t> announcedSize(std::string_view text) {
    for (size_t open = text.find('('); open != std::string_view::npos; open = text.find('(', open + 1)) {
        size_t i = open + 1;
        int64_t size = 0;
        if (!readNumber(text, i, INT64_MAX, size)) continue;
        std::string_view rest = text.substr(i);
        if (rest.size() < 7 || rest[0] != ' ') continue;
        std::string word(rest.substr(1, 6));
        for (char& c : word)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (word == "bytes)") return size;
    }
    return std::nullopt;
}

} // namespace vdx::ftp
