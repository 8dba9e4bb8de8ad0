/*
 * Builds a JSON document as text through a streaming writer. Callers open and close objects and
 * arrays in nesting order and call key before each value inside an object; the writer tracks, per
 * open container, whether an element was written yet, and puts in commas, line breaks and
 * two-space indentation from that. jsonEscape turns a string into a quoted JSON string literal and
 * is used both for keys and for string values.
 */
#include "json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vdx::cli {

std::string jsonEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

void JsonWriter::newline() {
    m_out += '\n';
    m_out.append(m_first.size() * 2, ' ');
}

// Right after a key the value goes on the same line with no comma. At top level nothing is added.
// Inside a container every element but the first is preceded by a comma, and each one starts a new
// indented line.
void JsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_first.empty()) return;
    if (!m_first.back()) m_out += ',';
    m_first.back() = false;
    newline();
}

void JsonWriter::beginObject() {
    beforeValue();
    m_out += '{';
    m_first.push_back(true);
}

void JsonWriter::endObject() {
    // A container that received no element closes on its own line as {} or [] with no inner line
    // break.
    const bool empty = m_first.back();
    m_first.pop_back();
    if (!empty) newline();
    m_out += '}';
    // Only a closing top-level object ends with a line break; a closing top-level array does not.
    if (m_first.empty()) m_out += '\n';
}

void JsonWriter::beginArray() {
    beforeValue();
    m_out += '[';
    m_first.push_back(true);
}

void JsonWriter::endArray() {
    const bool empty = m_first.back();
    m_first.pop_back();
    if (!empty) newline();
    m_out += ']';
}

void JsonWriter::key(std::string_view k) {
    beforeValue();
    m_out += jsonEscape(k);
    m_out += ": ";
    m_afterKey = true;
}

void JsonWriter::value(std::string_view s) {
    beforeValue();
    m_out += jsonEscape(s);
}

void JsonWriter::value(int64_t v) {
    beforeValue();
    m_out += std::to_string(v);
}

void JsonWriter::value(double v) {
    beforeValue();
    // JSON has no NaN or infinity, so those values are written as null.
    if (!std::isfinite(v)) {
        m_out += "null";
        return;
    }
    // A whole value under 9e15 in magnitude prints as an integer, so 3.0 prints as 3. Other values
    // take the shortest form that to_chars gives.
    if (v == std::trunc(v) && std::fabs(v) < 9e15) {
        m_out += std::to_string(int64_t(v));
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, r.ptr);
}

void JsonWriter::value(bool v) {
    beforeValue();
    m_out += v ? "true" : "false";
}

void JsonWriter::null() {
    beforeValue();
    m_out += "null";
}

} // namespace vdx::cli
