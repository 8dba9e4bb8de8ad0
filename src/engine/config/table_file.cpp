/*
 * Reads and writes a record table as a comma-separated text file in Windows-1251: a header of
 * column titles, then one line per written row, each value quoted and each line ending with a
 * delimiter and CRLF. Writing builds the whole text with fileContent and hands it to replaceFile
 * under a folder lock. Reading splits lines, maps header names to columns, and stores fields row
 * by row inside one bulk load, gathering the outcome in RowsRead. TableFileStore keeps marks per
 * table, keyed by the table's address: openTable records digests of the file bytes and of the
 * table's own rendering, and saveTable later compares them to decide whether to write, keep the
 * disk file, or ask. A table never opened through openTable has no such marks and is simply
 * written.
 */
#include "table_file.h"

#include "folder_lock.h"
#include "platform/file_io.h"
#include "tables/address.h"
#include "tables/codepage.h"
#include "tables/datetime.h"
#include "tables/record_table.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

namespace vdx {

namespace table_file_text {

// The message texts for the user, in Russian; each takes the absolute path, or the offending value
// and column title, already in UTF-8.
std::string cannotOpen(const std::string& path, const std::string& reason) {
    return "Не могу открыть файл \"" + path + "\". " + reason;
}
std::string cannotCreate(const std::string& path, const std::string& reason) {
    return "Не могу создать файл \"" + path + "\". " + reason;
}
std::string cannotWrite(const std::string& path, const std::string& reason) {
    return "Ошибка записи в файл \"" + path + "\". " + reason;
}
std::string invalidInteger(const std::string& value, const std::string& column) {
    return "'" + value + "' - неверное целое значение для поля '" + column + "'";
}
std::string invalidReal(const std::string& value, const std::string& column) {
    return "'" + value + "' - неверное дробное значение для поля '" + column + "'";
}
std::string invalidTime(const std::string& value) {
    return "'" + value + "' - неверное время";
}
std::string invalidDate(const std::string& value) {
    return "'" + value + "' - неверная дата";
}
std::string invalidDateTime(const std::string& value) {
    return "'" + value + "' - неверная дата и время";
}
// readInPart and changedElsewhere are statements used when no question can be asked; the Question
// forms carry a line break and ask whether to replace the file.
std::string readInPart(const std::string& path) {
    return "Файл \"" + path + "\" прочитан не полностью: он не будет перезаписан.";
}
std::string keptAs(const std::string& copy) {
    return "Файл в том виде, в каком он был прочитан, сохранен как \"" + copy + "\".";
}
std::string changedElsewhere(const std::string& path) {
    return "Файл \"" + path + "\" изменен другой программой после загрузки: он не будет перезаписан.";
}
std::string readInPartQuestion(const std::string& path) {
    return "Файл \"" + path + "\" был прочитан не полностью.\nЗаменить его данными этой программы?";
}
std::string changedElsewhereQuestion(const std::string& path) {
    return "Файл \"" + path +
           "\" изменен другой программой после загрузки.\nЗаменить его данными этой программы?";
}

} // namespace table_file_text

namespace {

namespace fs = std::filesystem;

// Inside a quoted value the quote is doubled; the delimiter also follows the last value of every
// line. Reading accepts any run of CR, LF and NUL as a line end, not only CRLF.
constexpr char kQuote = '"';
constexpr char kDelimiter = ',';
constexpr std::string_view kLineEnd = "\r\n";

// --- files ----------------------------------------------------------------------------------------

// The path as the messages show it: absolute, otherwise untouched.
std::string fullPath(const std::string& path) {
    // The error_code overload does not throw; on failure the path is shown as given.
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.string();
}

std::string folderOf(const std::string& path) {
    // A bare file name has an empty parent path; "." makes the lock apply to the current folder.
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Digests are only compared with digests taken earlier in the same run, since the marks live in
// memory, so std::hash values need not be stable between runs.
uint64_t digestOf(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes);
}

// --- writing values -----------------------------------------------------------------------------

void appendQuoted(std::string& out, std::string_view text) {
    // Example: ab"c is written as "ab""c".
    out += kQuote;
    for (char c : text) {
        if (c == kQuote) out += kQuote;
        out += c;
    }
    out += kQuote;
}

// A text value: Windows-1251, percent escapes, then quotes.
void appendText(std::string& out, std::string_view utf8) {
    std::string escaped;
    // Escaping works on the converted bytes, so no value carries a CR, LF or NUL that splitLines
    // would take for a line end, and '%' is doubled so unescapeText can tell escapes apart.
    // Example: 50% followed by a line feed becomes "50%%%n".
    for (char c : utf8ToCp1251(utf8)) {
        switch (c) {
        case '%':
            escaped += "%%";
            break;
        case '\0':
            escaped += "%0";
            break;
        case '\r':
            escaped += "%c";
            break;
        case '\n':
            escaped += "%n";
            break;
        default:
            escaped += c;
        }
    }
    appendQuoted(out, escaped);
}

// Subtracts one from the last digit of a digit string (no borrow out of the first digit).
void decrementDigits(std::string& digits) {
    // Example: "1800" becomes "1799", "1234" becomes "1233".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '0') {
            --digits[i];
            return;
        }
        digits[i] = '9';
    }
}

// A double in at most 15 significant digits, without trailing zeros: fixed notation from 0.00001
// up to 15 integer digits, scientific notation ("1.5E-6", "1E20") beyond.
std::string realText(double v) {
    // The special words match those readReal accepts. to_chars with precision 14 gives 15
    // significant digits as d.dddddddddddddde±xx; digits gets them without the point and exponent
    // gets the power. Example: 1234.5 gives "1.23450000000000e+03", digits "123450000000000",
    // exponent 3.
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (v == 0) return "0";
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string_view sci(buf, size_t(r.ptr - buf)); // d.dddddddddddddde±x
    const size_t ePos = sci.find('e');
    std::string digits;
    digits += sci[0];
    digits.append(sci.substr(2, ePos - 2));
    int exponent = 0;
    const char* expFirst = sci.data() + ePos + 1;
    if (*expFirst == '+') ++expFirst;
    std::from_chars(expFirst, sci.data() + sci.size(), exponent);
    // max_exponent10 is 308. Example: the largest double rounds to 1.79769313486232e308, which is
    // beyond range, so from_chars reports result_out_of_range and the digits become
    // 179769313486231.
    if (exponent >= std::numeric_limits<double>::max_exponent10) {
        // Rounding up near the largest double can leave the range; round toward zero there so
        // that the text reads back.
        double back = 0;
        const std::string text =
            digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
        if (std::from_chars(text.data(), text.data() + text.size(), back).ec ==
            std::errc::result_out_of_range)
            decrementDigits(digits);
    }
    // At least one digit stays, so a value such as 1 keeps "1".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = v < 0 ? "-" : "";
    const int n = static_cast<int>(digits.size());
    // Fixed notation: whole is the count of integer digits. Examples: 1234.5 gives "1234.5"; 1E14
    // has digits "1" and is padded to fifteen digits; 0.00015 (exponent -4) gives "0." plus three
    // zeros plus "15"; 1.5e-6 and 1e15 fall to scientific notation as "1.5E-6" and "1E15".
    if (exponent >= -5 && exponent <= 14) {
        if (exponent >= 0) {
            const int whole = exponent + 1;
            out.append(digits, 0, size_t(std::min(n, whole)));
            if (n < whole) out.append(size_t(whole - n), '0');
            if (n > whole) {
                out += '.';
                out.append(digits, size_t(whole));
            }
        } else {
            out += "0.";
            out.append(size_t(-exponent - 1), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

// Only minutes, seconds, days and months are padded; the hour is not, e.g. "7:05:09".
std::string twoDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

std::string timeText(const CivilTime& t) {
    return std::to_string(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

std::string timeText(double v) {
    CivilDate date;
    CivilTime time;
    // Only the time-of-day part of the split is used.
    decodeDateTime(v, date, time);
    return timeText(time);
}

std::string dateText(double v, bool withTime) {
    CivilDate date;
    CivilTime time;
    decodeDateTime(v, date, time);
    std::string year = std::to_string(date.year);
    // Years below 1000 are zero-padded to four digits. The time is appended only when it is not
    // midnight, so a DateTime at midnight is written as a bare date, which readDate accepts with
    // time allowed.
    if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
    std::string out = twoDigits(date.day) + "/" + twoDigits(date.month) + "/" + year;
    if (withTime && (time.hour || time.minute || time.second)) out += " " + timeText(time);
    return out;
}

void appendValue(std::string& out, const RecordTable& table, RowId row, int f) {
    // A null writes nothing between the delimiters; the reader sees an unquoted empty field there
    // and restores the null.
    if (table.isNullAt(row, f)) return;
    switch (table.field(f).type) {
    case FieldType::Text:
        appendText(out, table.textAt(row, f));
        return;
    case FieldType::Bool:
        // Reading treats only the exact text True as true; anything else gives false.
        appendQuoted(out, table.boolAt(row, f) ? "True" : "False");
        return;
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Port:
        appendQuoted(out, std::to_string(table.intAt(row, f)));
        return;
    case FieldType::Double:
        appendQuoted(out, realText(table.realAt(row, f)));
        return;
    case FieldType::Time:
        appendQuoted(out, timeText(table.realAt(row, f)));
        return;
    case FieldType::Date:
        appendQuoted(out, dateText(table.realAt(row, f), false));
        return;
    case FieldType::DateTime:
        appendQuoted(out, dateText(table.realAt(row, f), true));
        return;
    }
}

// The columns a table file holds: every stored field, in field order.
std::vector<int> fileColumns(const RecordTable& table) {
    // Calculated fields are neither written nor read back; appendRows leaves their titles empty so
    // no header name can map to them.
    std::vector<int> columns;
    for (int f = 0; f < table.fieldCount(); ++f)
        if (!table.field(f).calculated) columns.push_back(f);
    return columns;
}

std::string fileContent(const RecordTable& table) {
    const std::vector<int> columns = fileColumns(table);
    std::string out;
    for (int f : columns) {
        // The header also ends with a delimiter; readers match its names without regard to Latin
        // letter case.
        appendQuoted(out, utf8ToCp1251(table.field(f).title()));
        out += kDelimiter;
    }
    out += kLineEnd;
    // Only rows from visibleRows are written, and an optional saveTest predicate can leave out
    // more rows.
    const auto& saveTest = table.saveTest();
    for (RowId row : table.visibleRows()) {
        if (saveTest && !saveTest(table, row)) continue;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) out += kDelimiter;
            appendValue(out, table, row, columns[i]);
        }
        out += kDelimiter;
        out += kLineEnd;
    }
    return out;
}

// --- reading values -----------------------------------------------------------------------------

bool isLineEnd(char c) {
    // NUL ends a line too, so a raw NUL byte can never sit inside a read value.
    return c == '\r' || c == '\n' || c == '\0';
}

// The lines of a file; runs of CR, LF and NUL end one line, so empty lines do not appear.
std::vector<std::string_view> splitLines(std::string_view content) {
    // Example: "a\r\n\r\nb" gives the two lines "a" and "b".
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        while (pos < content.size() && isLineEnd(content[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < content.size() && !isLineEnd(content[pos]))
            ++pos;
        if (pos > start) lines.push_back(content.substr(start, pos - start));
    }
    return lines;
}

// Reads the field at pos and moves past it and its delimiter. False when no characters remain;
// a null field leaves value empty.
bool nextField(std::string_view line, size_t& pos, std::optional<std::string>& value) {
    // An unquoted field is taken raw up to the next comma, with no quote handling. A quoted field
    // turns each doubled quote into one quote. Example of an unclosed field: "ab""cd with no
    // closing quote keeps kept = 2 and yields ab; "abc with no doubled quote yields an empty
    // value.
    if (pos >= line.size()) return false;
    if (line[pos] == kDelimiter) {
        ++pos;
        value.reset();
        return true;
    }
    std::string text;
    if (line[pos] != kQuote) {
        const size_t comma = line.find(kDelimiter, pos);
        const size_t end = comma == std::string_view::npos ? line.size() : comma;
        text.assign(line.substr(pos, end - pos));
        pos = comma == std::string_view::npos ? line.size() : comma + 1;
        value = std::move(text);
        return true;
    }
    ++pos;
    size_t kept = 0; // what an unclosed field keeps: the text before its last doubled quote
    for (;;) {
        const size_t quote = line.find(kQuote, pos);
        if (quote == std::string_view::npos) {
            text.resize(kept);
            pos = line.size();
            break;
        }
        text.append(line.substr(pos, quote - pos));
        if (quote + 1 < line.size() && line[quote + 1] == kQuote) {
            kept = text.size();
            text += kQuote;
            pos = quote + 2;
            continue;
        }
        // The closing quote; the character after it goes too, whatever it is.
        pos = std::min(quote + 2, line.size());
        break;
    }
    value = std::move(text);
    return true;
}

// Undoes the percent escapes of a text value; a NUL ends the value, a lone '%' at the end is
// dropped, and '%' before any other character gives that character.
std::string unescapeText(std::string_view raw) {
    // Example: 50%%%n gives 50% followed by a line feed; a value ending in a single '%' drops it.
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            if (i + 1 == raw.size()) break;
            c = raw[++i];
            switch (c) {
            case '0':
                c = '\0';
                break;
            case 'c':
                c = '\r';
                break;
            case 'n':
                c = '\n';
                break;
            default:
                break; // "%%" and anything else: the second character
            }
        }
        if (c == '\0') break;
        out += c;
    }
    return out;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only ASCII letters are folded; Windows-1251 Cyrillic bytes must match exactly.
bool equalsLatinFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// After parsing, the value must fit its column type. Example: 70000 for an Int16 column, or -1 for
// a Port column, gives nullopt, which storeField turns into a ConversionFailure. Int64 takes
// whatever parseDecimalInt accepts.
std::optional<int64_t> readInteger(std::string_view text, FieldType type) {
    int64_t v = 0;
    if (!parseDecimalInt(trimBlanks(text), v)) return std::nullopt;
    switch (type) {
    case FieldType::Int16:
        if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
            return std::nullopt;
        break;
    case FieldType::Int32:
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        break;
    case FieldType::Port:
        if (v < 0 || v > 65535) return std::nullopt;
        break;
    default:
        break;
    }
    return v;
}

// Reads [sign] digits [. digits] [E [sign] digits], and the words the writer uses for values
// that are not numbers.
std::optional<double> readReal(std::string_view text) {
    // The grammar is checked by hand first; from_chars then reads only the unsigned part, because
    // it does not accept a leading '+', and the sign is applied afterwards. digits counts both
    // integer and fraction digits, so ".5" passes and "." or "E5" do not.
    text = trimBlanks(text);
    if (equalsLatinFolded(text, "NAN")) return std::numeric_limits<double>::quiet_NaN();
    if (equalsLatinFolded(text, "INF") || equalsLatinFolded(text, "+INF"))
        return std::numeric_limits<double>::infinity();
    if (equalsLatinFolded(text, "-INF")) return -std::numeric_limits<double>::infinity();
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t numberStart = i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(text.data() + numberStart, text.data() + text.size(), v);
    // A value beyond the double range, such as 1E400, fails here.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return negative ? -v : v;
}

// Reads one to maxDigits decimal digits.
bool readNumber(std::string_view text, size_t& pos, size_t maxDigits, int& out) {
    // A digit right after the limit fails the number instead of splitting it. Example: "123" with
    // maxDigits 2 reads 12, sees 3 next, and returns false.
    const size_t start = pos;
    out = 0;
    while (pos < text.size() && isDigit(text[pos]) && pos - start < maxDigits)
        out = out * 10 + (text[pos++] - '0');
    return pos > start && (pos == text.size() || !isDigit(text[pos]));
}

// hours:minutes[:seconds] on the 24-hour clock.
std::optional<CivilTime> readClock(std::string_view text) {
    // Seconds are optional and default to 0. Example: "9:5" is accepted as 9:05:00; "24:00" and
    // "12:60" are rejected.
    CivilTime t;
    size_t pos = 0;
    if (!readNumber(text, pos, 2, t.hour) || pos >= text.size() || text[pos++] != ':') return std::nullopt;
    if (!readNumber(text, pos, 2, t.minute)) return std::nullopt;
    if (pos < text.size()) {
        if (text[pos++] != ':' || !readNumber(text, pos, 2, t.second)) return std::nullopt;
    }
    if (pos != text.size() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

std::optional<double> readTime(std::string_view text) {
    const auto t = readClock(trimBlanks(text));
    if (!t) return std::nullopt;
    return encodeTime(t->hour, t->minute, t->second);
}

// day/month/year, with a time after a blank when time is allowed.
std::optional<double> readDate(std::string_view text, bool withTime) {
    // Years take up to four digits and the date must pass isValidDate. The time must follow a
    // single blank right after the year.
    text = trimBlanks(text);
    size_t pos = 0;
    int day = 0, month = 0, year = 0;
    if (!readNumber(text, pos, 2, day) || pos >= text.size() || text[pos++] != '/') return std::nullopt;
    if (!readNumber(text, pos, 2, month) || pos >= text.size() || text[pos++] != '/') return std::nullopt;
    if (!readNumber(text, pos, 4, year) || !isValidDate(year, month, day)) return std::nullopt;
    const double date = encodeDate(year, month, day);
    if (pos == text.size()) return date;
    if (!withTime || text[pos] != ' ') return std::nullopt;
    const auto t = readClock(trimBlanks(text.substr(pos)));
    if (!t) return std::nullopt;
    const double time = encodeTime(t->hour, t->minute, t->second);
    // Before the day zero the time of day counts away from zero, as the writer reads it back.
    return date < 0 ? date - time : date + time;
}

// A value that does not convert for its column; ends the reading of the file.
struct ConversionFailure {
    // Thrown by storeField and caught by appendRows; text is the ready UTF-8 message.
    std::string text;
};

// Sets one column of the row being inserted from a field of the file.
void storeField(RecordTable& table, int f, const std::optional<std::string>& field) {
    // A null field gives an empty Cell. Text and Bool are handled before the empty check, so an
    // empty quoted text becomes an empty string rather than null, and an empty Bool becomes false.
    if (!field) {
        table.setField(f, Cell());
        return;
    }
    const std::string& raw = *field;
    const FieldDef& def = table.field(f);
    switch (def.type) {
    case FieldType::Text:
        table.setField(f, Cell::text(cp1251ToUtf8(unescapeText(raw))));
        return;
    case FieldType::Bool:
        table.setField(f, Cell::boolean(raw == "True"));
        return;
    default:
        break;
    }
    // For number, date and time columns an empty value, such as an empty quoted field, means null.
    if (raw.empty()) {
        table.setField(f, Cell());
        return;
    }
    switch (def.type) {
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Port:
        if (const auto v = readInteger(raw, def.type)) return table.setField(f, Cell::integer(*v));
        // The raw value goes back to UTF-8 for the message, with the column title.
        throw ConversionFailure{table_file_text::invalidInteger(cp1251ToUtf8(raw), def.title())};
    case FieldType::Double:
        if (const auto v = readReal(raw)) return table.setField(f, Cell::real(*v));
        throw ConversionFailure{table_file_text::invalidReal(cp1251ToUtf8(raw), def.title())};
    case FieldType::Time:
        if (const auto v = readTime(raw)) return table.setField(f, Cell::real(*v));
        throw ConversionFailure{table_file_text::invalidTime(cp1251ToUtf8(raw))};
    case FieldType::Date:
        if (const auto v = readDate(raw, false)) return table.setField(f, Cell::real(*v));
        throw ConversionFailure{table_file_text::invalidDate(cp1251ToUtf8(raw))};
    case FieldType::DateTime:
        if (const auto v = readDate(raw, true)) return table.setField(f, Cell::real(*v));
        throw ConversionFailure{table_file_text::invalidDateTime(cp1251ToUtf8(raw))};
    // A type not listed leaves the column as insertRow left it.
    default:
        return;
    }
}

} // namespace

namespace {

// What reading the rows of a table file came to.
struct RowsRead {
    // Refusals do not stop reading; only the first one is kept.
    std::optional<std::string> refusal;    ///< the first row the table refused
    std::optional<std::string> conversion; ///< the value that ended the file
    size_t duplicates = 0;                 ///< rows removed for a unique key an earlier row has

    // Any refused row, conversion failure or removed duplicate makes the read incomplete, which
    // openTable records so that a later save will not silently drop those rows.
    bool complete() const { return !refusal && !conversion && duplicates == 0; }
    // The refusal, or otherwise the duplicate notice, comes first, then the conversion text on the
    // next line. Example: a refused row and a bad date give "refusal\nbad date".
    std::optional<std::string> message() const {
        std::optional<std::string> first = refusal;
        if (!first && duplicates > 0) first = store_text::kDuplicate;
        if (first && conversion) return *first + "\n" + *conversion;
        return conversion ? conversion : first;
    }
};

// Empty content returns a complete result without a bulk load and without moving the current row.
RowsRead appendRows(RecordTable& table, std::string_view content) {
    RowsRead read;
    const std::vector<std::string_view> lines = splitLines(content);
    if (lines.empty()) return read;

    // Each name of the header picks the column whose title it is; -1 marks a column of the file
    // that the table does not have.
    std::vector<std::string> titles(size_t(table.fieldCount()));
    for (int f : fileColumns(table))
        titles[size_t(f)] = utf8ToCp1251(table.field(f).title());
    std::vector<int> mapping;
    {
        size_t pos = 0;
        std::optional<std::string> name;
        while (nextField(lines[0], pos, name)) {
            int column = -1;
            // A null header field, or a name matching no title, maps to -1 and its column in each
            // line is skipped.
            for (size_t f = 0; f < titles.size() && name; ++f)
                if (!titles[f].empty() && equalsLatinFolded(*name, titles[f])) {
                    column = int(f);
                    break;
                }
            mapping.push_back(column);
        }
    }

    // The bulk load spans all rows; finish gives the count of rows removed for a repeated unique
    // key.
    RecordTable::BulkLoad bulk(table);
    std::optional<std::string> field;
    // The first conversion failure ends the reading, so the lines after it are not read.
    for (size_t l = 1; l < lines.size() && !read.conversion; ++l) {
        const std::string_view line = lines[l];
        // Each line becomes one inserted row. A line with fewer fields than the header leaves the
        // rest unset; fields beyond the header are ignored.
        table.insertRow();
        try {
            size_t pos = 0;
            for (size_t n = 0; n < mapping.size() && nextField(line, pos, field); ++n)
                if (mapping[n] >= 0) storeField(table, mapping[n], field);
            table.postRow();
        } catch (const ConversionFailure& failure) {
            // Cancelling on either failure ensures that no half-filled row stays in the table.
            table.cancelRow();
            read.conversion = failure.text;
        } catch (const StoreError& e) {
            table.cancelRow();
            if (!read.refusal) read.refusal = e.text();
        }
    }
    read.duplicates = bulk.finish();
    // The first row becomes current after loading.
    table.moveFirst();
    return read;
}

std::string cannotRead(const std::string& path, const FileBytes& file) {
    return table_file_text::cannotOpen(fullPath(path), file.reason());
}

} // namespace

// Opens the table if needed and appends the file's rows without recording any marks, unlike
// openTable. A missing file gives no message; files over kMaxTableFileBytes or otherwise
// unreadable give the cannotOpen text with the reason.
std::optional<std::string> loadTableFile(RecordTable& table, const std::string& path) {
    if (!table.isOpen()) table.open();
    const FileBytes file = readRegularFile(path, kMaxTableFileBytes);
    if (file.status == FileBytes::Status::Missing) return std::nullopt;
    if (!file.ok()) return cannotRead(path, file);
    return appendRows(table, file.bytes).message();
}

std::optional<std::string> saveTableFile(RecordTable& table, const std::string& path, bool backup) {
    // A closed table writes nothing and reports nothing.
    if (!table.isOpen()) return std::nullopt;
    // Everything is put together before any file is touched.
    const std::string content = fileContent(table);
    const std::string target = fullPath(path);
    // A folder that cannot be opened fails the write below with its own message.
    const FolderLock lock(folderOf(target), kWriterLockWait);
    // A busy lock returns the lock's own message; when the lock is neither busy nor held, the
    // write still goes ahead.
    if (lock.busy()) return lock.failure();
    // Holding the lock, no other writer is between its temporary file and its rename: any such
    // file is what a killed writer left.
    if (lock.held()) removeStaleTemporaries(target);
    // With backup, replaceFile is given the .~cs name for the previous content; an empty name
    // means no backup. A failure at the create stage gives cannotCreate, any other stage
    // cannotWrite, both with the failing path and the system reason.
    if (const auto failure =
            replaceFile(target, content, backup ? withExtension(target, ".~cs") : std::string()))
        return (failure->stage == ReplaceFailure::Stage::Create
                    ? table_file_text::cannotCreate
                    : table_file_text::cannotWrite)(failure->path, systemReason(failure->error));
    return std::nullopt;
}

// --- the table files of a run -------------------------------------------------------------------

TableFileStore::TableFileStore(std::string dataDir) : m_dataDir(std::move(dataDir)) {}

// Any folder part of the schema's file name is dropped and the bare name joined to m_dataDir.
// Example: a name ending in \hosts.csv with m_dataDir "data" gives "data/hosts.csv". An empty name
// gives an empty path, meaning the table has no file.
std::string TableFileStore::pathOf(const TableSchema& schema) const {
    const std::string& name = schema.fileName;
    if (name.empty()) return {};
    const size_t slash = name.find_last_of("/\\");
    const std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
    if (m_dataDir.empty()) return bare;
    return m_dataDir.back() == '/' ? m_dataDir + bare : m_dataDir + "/" + bare;
}

// Returns nullopt when all kMaxKeptCopies names are taken or a write fails for any reason other
// than the name existing.
std::optional<std::string> TableFileStore::keepCopy(const std::string& path, std::string_view bytes) {
    // The first free name of "name.~cs1", "name.~cs2", ...: an earlier copy is never replaced.
    for (int n = 1; n <= kMaxKeptCopies; ++n) {
        const std::string copy = withExtension(fullPath(path), ".~cs" + std::to_string(n));
        const int error = writeNewFile(copy, bytes);
        if (error == 0) return copy;
        if (error != EEXIST) break;
    }
    return std::nullopt;
}

// The table is opened even when it keeps no file. For a persistent table with a path, marks record
// whether the file existed, the digest of its bytes as read, and whether every row was taken.
std::optional<std::string> TableFileStore::openTable(RecordTable& table) {
    table.open();
    if (!isPersistent(table)) return std::nullopt;
    const std::string path = pathOf(table.schema());
    if (path.empty()) return std::nullopt;

    Marks& marks = m_marks[&table];
    marks.loaded = true;
    const FileBytes file = readRegularFile(path, kMaxTableFileBytes);
    marks.existed = file.status != FileBytes::Status::Missing;
    std::optional<std::string> message;
    if (file.ok()) {
        const RowsRead read = appendRows(table, file.bytes);
        marks.fileDigest = digestOf(file.bytes);
        marks.complete = read.complete();
        message = read.message();
    } else if (marks.existed) {
        marks.complete = false;
        message = cannotRead(path, file);
    }
    // The digest is taken from the table's own rendering after loading, so a later difference in
    // saveStep reflects edits made since, not differences in formatting from the file.
    marks.contentDigest = digestOf(fileContent(table));

    // A file read in part is written back without what was left out; the window keeps the file as
    // it was read under a name of its own first, and says where.
    if (!marks.complete && file.ok() && m_partialPolicy == PartialFilePolicy::KeepCopy) {
        if (const auto copy = keepCopy(path, file.bytes)) {
            *message += "\n" + table_file_text::keptAs(*copy);
            marks.complete = true;
        }
    }
    return message;
}

// Without marks from openTable the table is written. After an incomplete read: ask if the table
// changed since loading, otherwise keep the disk file. After a complete read, the file is read
// again; it counts as the same when its existence matches and, if it exists, it is readable with
// the same digest. Example: a file deleted since loading and a table unchanged gives Keep.
TableFileStore::SaveStep TableFileStore::saveStep(const RecordTable& table) const {
    const auto it = m_marks.find(&table);
    if (it == m_marks.end() || !it->second.loaded) return SaveStep::Write;
    const Marks& marks = it->second;
    const bool changedHere = digestOf(fileContent(table)) != marks.contentDigest;
    if (!marks.complete) return changedHere ? SaveStep::AskReadInPart : SaveStep::Keep;
    const FileBytes now = readRegularFile(pathOf(table.schema()), kMaxTableFileBytes);
    const bool existsNow = now.status != FileBytes::Status::Missing;
    const bool sameOnDisk =
        existsNow == marks.existed && (!existsNow || (now.ok() && digestOf(now.bytes) == marks.fileDigest));
    if (sameOnDisk) return SaveStep::Write;
    return changedHere ? SaveStep::AskChangedElsewhere : SaveStep::Keep;
}

// Closed, non-persistent and already saved tables are skipped. Keep, a declined question and a
// successful write all mark the table saved, so later calls skip it. Without a question callback,
// an asking step returns its statement and leaves the table unsaved.
std::optional<std::string> TableFileStore::saveTable(RecordTable& table, const OverwriteQuestion& ask) {
    if (!table.isOpen() || !isPersistent(table) || isSaved(table)) return std::nullopt;
    const std::string path = pathOf(table.schema());
    if (path.empty()) return std::nullopt;
    // The file is compared and written under the lock, so that no other writer comes between.
    const FolderLock lock(m_dataDir.empty() ? std::string(".") : m_dataDir, m_lockWait);
    if (lock.busy()) return lock.failure();
    const SaveStep step = saveStep(table);
    if (step == SaveStep::Keep) {
        m_marks[&table].saved = true;
        return std::nullopt;
    }
    if (step != SaveStep::Write) {
        const bool inPart = step == SaveStep::AskReadInPart;
        if (!ask)
            return (inPart ? table_file_text::readInPart : table_file_text::changedElsewhere)(fullPath(path));
        const std::string question = (inPart ? table_file_text::readInPartQuestion
                                             : table_file_text::changedElsewhereQuestion)(fullPath(path));
        if (!ask(question)) {
            // What is on disk stays; this table's changes are given up.
            m_marks[&table].saved = true;
            return std::nullopt;
        }
    }
    // The previous file is kept under the .~cs name.
    if (auto failure = saveTableFile(table, path, true)) return failure;
    m_marks[&table].saved = true;
    return std::nullopt;
}

// Saves filters, hosts and prices in that order under one folder lock; the first failure returns
// at once, and the tables after it stay persistent.
std::optional<std::string> TableFileStore::saveOnExit(RecordTable& filters, RecordTable& hosts,
                                                      RecordTable& prices, const OverwriteQuestion& ask) {
    // Cleared before saving, so that no key range is in force when fileContent walks visibleRows.
    prices.clearKeyRange();
    const FolderLock lock(m_dataDir.empty() ? std::string(".") : m_dataDir, m_lockWait);
    if (lock.busy()) return lock.failure();
    for (RecordTable* table : {&filters, &hosts, &prices}) {
        if (auto failure = saveTable(*table, ask)) return failure;
        // Once a table has been handled, it is marked non-persistent so that no later saveTable
        // call writes it again.
        setPersistent(*table, false);
    }
    return std::nullopt;
}

bool TableFileStore::isSaved(const RecordTable& table) const {
    const auto it = m_marks.find(&table);
    return it != m_marks.end() && it->second.saved;
}

// A table with no marks counts as read in full.
bool TableFileStore::readInFull(const RecordTable& table) const {
    const auto it = m_marks.find(&table);
    return it == m_marks.end() || it->second.complete;
}

// A value set by setPersistent overrides the schema's default.
bool TableFileStore::isPersistent(const RecordTable& table) const {
    const auto it = m_marks.find(&table);
    if (it != m_marks.end() && it->second.persistent) return *it->second.persistent;
    return table.schema().persistent;
}

void TableFileStore::setPersistent(const RecordTable& table, bool persistent) {
    // operator[] creates marks on demand; such an entry has loaded unset, so saveStep still treats
    // the table as Write.
    m_marks[&table].persistent = persistent;
}

} // namespace vdx
