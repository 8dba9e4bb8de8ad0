/*
 * Turns the text of an FTP "LIST" reply into entries. parseListingLine strips the line end, splits
 * the line into blank-separated tokens and tries the Unix form first, then the DOS form. Each form
 * finds its date fields and turns them into seconds since 1970 through daysFromCivil.
 * ListingReader builds lines from the bytes as they arrive, hands each finished line to
 * parseListingLine, counts the lines that parse and keeps the first of them.
 */
#include "ftp_listing.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace vdx::ftp {
namespace {

// A token's place in the line as offsets; end is one past its last character.
struct Token {
    size_t begin = 0;
    size_t end = 0;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!isDigit(c)) return false;
    return true;
}

// A small number of digits only: 0 to 9999.
std::optional<int> smallNumber(std::string_view text) {
    // At most four digits keeps the value below 10000, so the sum cannot overflow; "0099" gives
    // 99.
    if (text.empty() || text.size() > 4 || !allDigits(text)) return std::nullopt;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// 1 to 12 for an English month abbreviation in any letter case, else 0.
int monthNumber(std::string_view text) {
    // The three letters are compared without letter case, so "JAN", "Jan" and "jan" all give 1.
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3) return 0;
    for (int m = 0; m < 12; ++m)
        if (lower(text[0]) == kMonths[m][0] && lower(text[1]) == kMonths[m][1] &&
            lower(text[2]) == kMonths[m][2])
            return m + 1;
    return 0;
}

// "HH:MM" or "H:MM", seconds after a second colon allowed and ignored.
bool readClock(std::string_view text, int& hour, int& minute) {
    // The colon must be at index 1 or 2. For "14:30:59" the rest is "30:59", which is cut to "30";
    // "14:3" fails because the minutes must have two digits.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2) return false;
    std::string_view rest = text.substr(colon + 1);
    if (rest.size() == 5 && rest[2] == ':' && allDigits(rest.substr(3))) rest = rest.substr(0, 2);
    const auto h = smallNumber(text.substr(0, colon));
    const auto m = smallNumber(rest);
    if (!h || !m || rest.size() != 2 || *h > 23 || *m > 59) return false;
    hour = *h;
    minute = *m;
    return true;
}

// Returns nothing when isValidDate rejects the date. Callers pass hours and minutes that readClock
// has already bounded. For example, 1970-01-02 00:00 gives 86400.
std::optional<int64_t> utcSeconds(int year, int month, int day, int hour, int minute) {
    if (!isValidDate(year, month, day)) return std::nullopt;
    const int64_t days = daysFromCivil(year, month, day) - daysFromCivil(1970, 1, 1);
    return days * 86400 + hour * 3600 + minute * 60;
}

// Callers pass only all-digit tokens, so the one error from_chars can report is an overflow, and
// that sets sizeTooLarge instead of a size.
void readSize(std::string_view text, ListingEntry& entry) {
    int64_t size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec == std::errc::result_out_of_range)
        entry.sizeTooLarge = true;
    else
        entry.size = size;
}

// The rest of the line from the token on, or after the token and the blanks that follow it.
std::string_view after(std::string_view line, const Token& t) {
    // Only the blanks after the token are skipped; blanks inside the name and at its end stay.
    size_t i = t.end;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    return line.substr(i);
}

// Only the type character and the nine rights characters are checked, so a mode token with a tenth
// mark such as "+" still passes.
bool unixType(std::string_view mode) {
    static constexpr std::string_view kTypes = "-dlcbpsD";
    static constexpr std::string_view kRights = "rwxsStTlL-";
    if (mode.size() < 10 || kTypes.find(mode[0]) == std::string_view::npos) return false;
    for (size_t i = 1; i < 10; ++i)
        if (kRights.find(mode[i]) == std::string_view::npos) return false;
    return true;
}

// The number of owner and group fields varies, so the date is found by scanning for the first
// token that follows an all-digit token (the size) and starts a date. For "-rw-r--r-- 1 owner
// group 1234 Jan 05 14:30 name", i = 5 is the first match: "Jan" follows "1234", the day is 5, the
// time is 14:30 and the name follows token 7.
std::optional<ListingEntry> parseUnix(std::string_view line, const Token* tokens, size_t count,
                                      CivilDate today) {
    const auto text = [&](size_t i) { return line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin); };
    if (!unixType(text(0))) return std::nullopt;
    const char type = text(0)[0];
    for (size_t i = 2; i < count; ++i) {
        if (!allDigits(text(i - 1))) continue;
        ListingEntry entry;
        size_t last = 0; // the token the name follows
        // The check i + 2 < count ensures the time or year token exists; it does not ensure a name
        // follows.
        if (const int month = monthNumber(text(i)); month && i + 2 < count) {
            const auto day = smallNumber(text(i + 1));
            // A bad day does not reject the line; the scan moves on to the next token.
            if (!day || *day < 1 || *day > 31) continue;
            int hour = 0, minute = 0;
            if (readClock(text(i + 2), hour, minute)) {
                // No year: the most recent one that does not put the time after tomorrow.
                int year = today.year;
                // latest is the day after today. With today 2024-01-03, "Dec 31" would fall after
                // 2024-01-04, so it becomes 2023, while "Jan 04" stays in 2024. A date that
                // isValidDate rejects in this year also falls back one year.
                const int64_t latest = daysFromCivil(today.year, today.month, today.day) + 1;
                if (!isValidDate(year, month, *day) || daysFromCivil(year, month, *day) > latest) --year;
                entry.modified = utcSeconds(year, month, *day, hour, minute);
            } else if (const auto year = smallNumber(text(i + 2)); year && text(i + 2).size() == 4) {
                entry.modified = utcSeconds(*year, month, *day, 0, 0);
            } else {
                continue;
            }
            last = i + 2;
        } else if (const std::string_view iso = text(i);
                   iso.size() == 10 && iso[4] == '-' && iso[7] == '-' && i + 1 < count) {
            const auto year = smallNumber(iso.substr(0, 4));
            const auto mon = smallNumber(iso.substr(5, 2));
            const auto day = smallNumber(iso.substr(8, 2));
            int hour = 0, minute = 0;
            if (!year || !mon || !day || !readClock(text(i + 1), hour, minute)) continue;
            entry.modified = utcSeconds(*year, *mon, *day, hour, minute);
            last = i + 1;
        } else {
            continue;
        }
        // The first date that matches decides the line: an empty name rejects it rather than
        // resuming the scan.
        std::string_view name = after(line, tokens[last]);
        if (type == 'l') {
            // For a link "log -> /var/x", only "log" is kept.
            if (const size_t arrow = name.find(" -> "); arrow != std::string_view::npos)
                name = name.substr(0, arrow);
        }
        if (name.empty()) return std::nullopt;
        readSize(text(i - 1), entry);
        entry.name.assign(name);
        entry.directory = type == 'd';
        return entry;
    }
    return std::nullopt;
}

// The date must be MM-DD-YY or MM-DD-YYYY, with '-' or '/' used at both separator places.
std::optional<ListingEntry> parseDos(std::string_view line, const Token* tokens, size_t count) {
    if (count < 4) return std::nullopt;
    const auto text = [&](size_t i) { return line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin); };
    const std::string_view date = text(0);
    if ((date.size() != 8 && date.size() != 10) || (date[2] != '-' && date[2] != '/') || date[5] != date[2])
        return std::nullopt;
    const auto month = smallNumber(date.substr(0, 2));
    const auto day = smallNumber(date.substr(3, 2));
    auto year = smallNumber(date.substr(6));
    if (!month || !day || !year) return std::nullopt;
    // Two-digit years: "04" gives 2004 and "98" gives 1998.
    if (date.size() == 8) *year += *year < 70 ? 2000 : 1900;
    // The date is all that marks the form, so it must be a real one.
    if (!isValidDate(*year, *month, *day)) return std::nullopt;

    std::string_view clock = text(1);
    int hour = 0, minute = 0;
    bool pm = false, am = false;
    // A trailing AM or PM in any case is removed before the clock is read. "02:30PM" gives 14:30,
    // "12:15AM" gives 0:15 and "12:00PM" gives 12:00.
    if (clock.size() > 2) {
        const char a = lower(clock[clock.size() - 2]);
        if (lower(clock.back()) == 'm' && (a == 'a' || a == 'p')) {
            (a == 'p' ? pm : am) = true;
            clock.remove_suffix(2);
        }
    }
    if (!readClock(clock, hour, minute)) return std::nullopt;
    if (pm || am) {
        if (hour < 1 || hour > 12) return std::nullopt;
        hour = hour % 12 + (pm ? 12 : 0);
    }

    ListingEntry entry;
    const std::string_view sizeText = text(2);
    // A folder's size stays 0.
    if (sizeText == "<DIR>" || sizeText == "<dir>") {
        entry.directory = true;
    } else if (allDigits(sizeText)) {
        readSize(sizeText, entry);
    } else {
        return std::nullopt;
    }
    const std::string_view name = after(line, tokens[2]);
    if (name.empty()) return std::nullopt;
    entry.name.assign(name);
    entry.modified = utcSeconds(*year, *month, *day, hour, minute);
    return entry;
}

} // namespace

// Trailing CR and LF characters are removed so they do not end up in the name.
std::optional<ListingEntry> parseListingLine(std::string_view line, CivilDate today) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    // The fields before the name are few: a dozen tokens are enough to find them.
    constexpr size_t kMaxTokens = 12;
    Token tokens[kMaxTokens];
    size_t count = 0;
    // Tokenizing stops after twelve tokens. A name with more words is still whole, because after()
    // takes it from the raw line.
    for (size_t i = 0; i < line.size() && count < kMaxTokens;) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size()) break;
        const size_t begin = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        tokens[count++] = {begin, i};
    }
    // Neither form has fewer than four tokens; "total 8" has two.
    if (count < 4) return std::nullopt;
    // A DOS line never passes unixType, because its first character is a digit.
    if (auto entry = parseUnix(line, tokens, count, today)) return entry;
    return parseDos(line, tokens, count);
}

// Every byte counts toward kMaxBytes, newlines included. Bytes that pass kMaxLine are dropped, but
// the line still ends at its '\n'. Once the limit is reached, the rest of the call's bytes are
// ignored.
bool ListingReader::feed(std::string_view bytes) {
    for (char c : bytes) {
        if (m_bytes >= kMaxBytes) return false;
        ++m_bytes;
        if (c == '\n')
            endLine();
        else if (m_line.size() < kMaxLine)
            m_line += c;
    }
    return m_bytes < kMaxBytes;
}

// Without this call, a last line that has no '\n' would never be parsed.
void ListingReader::finish() {
    if (!m_line.empty()) endLine();
}

void ListingReader::endLine() {
    // Every parsed line is counted, with the count held at INT32_MAX, but only the first entry is
    // kept.
    if (auto entry = parseListingLine(m_line, m_today)) {
        if (m_entries < INT32_MAX) ++m_entries;
        if (!m_first) m_first = std::move(entry);
    }
    m_line.clear();
}

} // namespace vdx::ftp
