/*
 * Case-insensitive UTF-8 text for Latin and Cyrillic letters: lower() folds one code point,
 * compareFolded and foldCase apply it along a whole text, and the schema matches field and index
 * names through equalsIgnoreCase.
 */
#include "text_fold.h"

#include "schema.h"
#include "utf8.h"

namespace vdx {
namespace {

char32_t lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32; // А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 80; // Ѐ..Џ, Ё among them
    return c;
}

} // namespace

// Walks both texts one code point at a time and compares folded code point values, not bytes; when
// one text is a prefix of the other, the longer one is greater, so "ab" against "ABC" gives −1.
int compareFolded(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = lower(utf8::next(a, i));
        const char32_t y = lower(utf8::next(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::string foldCase(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        utf8::append(out, lower(utf8::next(s, i)));
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // With the same byte length, bytes are compared with ASCII folding only; any mismatch there,
    // including a Cyrillic case difference, and any length difference fall back to the full folded
    // comparison.
    if (a.size() != b.size()) return compareFolded(a, b) == 0;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return compareFolded(a, b) == 0;
    }
    return true;
}

int TableSchema::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (equalsIgnoreCase(fields[i].name, name)) return int(i);
    return -1;
}

int TableSchema::indexByName(std::string_view name) const {
    for (size_t i = 0; i < indexes.size(); ++i)
        if (equalsIgnoreCase(indexes[i].name, name)) return int(i);
    return -1;
}

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace vdx
