/*
 * Keeps a table's stored values in one column per field and converts incoming Cells to each
 * field's type, raising StoreError with user-facing texts when a value does not fit. Text columns
 * hold interned ids in their int storage, with id 0 for an empty value and no null mask; real and
 * int columns pair their values with a null mask; calculated fields get a column that stores
 * nothing. Values reach the columns through storeValue, where a row equal to the stored count
 * appends, and the row count grows only after every column took its value.
 */
#include "table_columns.h"

#include "address.h"
#include "store_error.h"
#include "text_fold.h"
#include "utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vdx {
namespace store_text {

std::string fieldRequired(std::string_view label) {
    return "Поле '" + std::string(label) + "' должно иметь значение";
}

std::string invalidInteger(std::string_view text, std::string_view label) {
    return "'" + std::string(text) + "' - неверное целое значение для поля '" + std::string(label) + "'";
}

namespace {
// At 15 significant digits the integer range limits print as 9.22337203685478e+18 and
// -9.22337203685478e+18 rather than in full.
std::string general(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}
} // namespace

std::string outOfRange(double value, std::string_view label, double low, double high) {
    return general(value) + " - неверное значение для поля '" + std::string(label) +
           "'. Разрешенный диапазон - от " + general(low) + " до " + general(high);
}

} // namespace store_text

namespace {

// Cuts UTF-8 text to at most n characters (no limit when n is 0).
std::string_view cutToChars(std::string_view s, int n) {
    return n <= 0 ? s : utf8::firstChars(s, size_t(n));
}

std::string plainReal(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

// An empty cell renders as an empty string and a boolean as "True" or "False", the same words
// convertForField writes into text fields.
std::string plainText(const Cell& c) {
    switch (c.kind()) {
    case Cell::Kind::Null:
        return {};
    case Cell::Kind::Int:
        return std::to_string(c.intValue());
    case Cell::Kind::Real:
        return plainReal(c.realValue());
    case Cell::Kind::Bool:
        return c.boolValue() ? "True" : "False";
    case Cell::Kind::Text:
        return std::string(c.textValue());
    }
    return {};
}

// An empty cell passes through unchanged for every field type; otherwise the value is converted to
// the field's kind or a StoreError names the field by its title. Text built from a non-text value
// is written into scratch before the text cell is made.
Cell convertForField(const FieldDef& fd, Cell value, std::string& scratch) {
    if (value.isNull()) return value;
    switch (fd.type) {
    case FieldType::Text:
        switch (value.kind()) {
        case Cell::Kind::Text:
            // A text value is only cut to fd.size characters; a size of 0 keeps it whole.
            return Cell::text(cutToChars(value.textValue(), fd.size));
        case Cell::Kind::Int:
            scratch = std::to_string(value.intValue());
            break;
        case Cell::Kind::Real:
            scratch = plainReal(value.realValue());
            break;
        case Cell::Kind::Bool:
            scratch = value.boolValue() ? "True" : "False";
            break;
        default:
            break;
        }
        return Cell::text(cutToChars(scratch, fd.size));

    case FieldType::Bool:
        switch (value.kind()) {
        case Cell::Kind::Bool:
            return value;
        case Cell::Kind::Int:
            return Cell::boolean(value.intValue() != 0);
        case Cell::Kind::Real:
            return Cell::boolean(value.realValue() != 0);
        // Text is trimmed first: whitespace only becomes empty, "TRUE" or "false" in any letter
        // case convert, and anything else, such as "1" or "yes", throws.
        case Cell::Kind::Text: {
            const auto t = trimSpaces(value.textValue());
            if (t.empty()) return Cell();
            if (equalsIgnoreCase(t, "true")) return Cell::boolean(true);
            if (equalsIgnoreCase(t, "false")) return Cell::boolean(false);
            throw StoreError("'" + std::string(t) + "' не является логическим значением для поля '" +
                             fd.title() + "'");
        }
        default:
            return value;
        }

    case FieldType::Double:
    case FieldType::DateTime:
    case FieldType::Date:
    case FieldType::Time:
        switch (value.kind()) {
        case Cell::Kind::Real:
            return value;
        case Cell::Kind::Int:
        case Cell::Kind::Bool:
            return Cell::real(static_cast<double>(value.intValue()));
        case Cell::Kind::Text: {
            const auto t = trimSpaces(value.textValue());
            if (t.empty()) return Cell();
            double d = 0;
            // The whole trimmed text must parse: "1.5" gives 1.5, "1.5x" throws because ptr stops
            // early, and "1e400" throws because from_chars reports result_out_of_range.
            auto r = std::from_chars(t.data(), t.data() + t.size(), d);
            if (r.ec != std::errc() || r.ptr != t.data() + t.size())
                throw StoreError("'" + std::string(t) +
                                 "' - неверное значение с плавающей точкой для поля '" + fd.title() + "'");
            return Cell::real(d);
        }
        default:
            return value;
        }

    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Port: {
        int64_t v = 0;
        switch (value.kind()) {
        case Cell::Kind::Int:
        case Cell::Kind::Bool:
            v = value.intValue();
            break;
        case Cell::Kind::Real: {
            const double r = std::nearbyint(value.realValue()); // halves to the even neighbour
            // The limits are plus and minus 2 to the 63rd; the upper one is excluded because it
            // does not fit int64_t, and the negated test also throws for NaN, which fails both
            // comparisons.
            if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
                throw StoreError(store_text::outOfRange(value.realValue(), fd.title(), -9.2233720368547758e18,
                                                        9.2233720368547758e18));
            v = static_cast<int64_t>(r);
            break;
        }
        case Cell::Kind::Text: {
            const auto t = value.textValue();
            if (t.empty()) return Cell();
            // Only a truly empty text becomes empty here; the error message quotes the text
            // untrimmed.
            if (!parseDecimalInt(trimSpaces(t), v))
                throw StoreError(store_text::invalidInteger(t, fd.title()));
            break;
        }
        default:
            break;
        }
        // Port, Int16 and Int32 are range-checked after conversion; Int64 returns at once.
        // Example: 70000 for a Port field throws "70000 - ... от 0 до 65535".
        double low = 0, high = 0;
        switch (fd.type) {
        case FieldType::Port:
            low = 0, high = 65535;
            break;
        case FieldType::Int16:
            low = INT16_MIN, high = INT16_MAX;
            break;
        case FieldType::Int32:
            low = INT32_MIN, high = INT32_MAX;
            break;
        default:
            return Cell::integer(v);
        }
        if (v < low || v > high) throw StoreError(store_text::outOfRange(double(v), fd.title(), low, high));
        return Cell::integer(v);
    }
    }
    return value;
}

// The column kind follows the field: calculated fields store nothing whatever their type, text
// fields get their own string pool, and m_types keeps each field's type so cellAt can tell Bool
// from other integers.
TableColumns::TableColumns(const TableSchema& schema) : m_columns(schema.fields.size()) {
    for (size_t f = 0; f < schema.fields.size(); ++f) {
        const FieldDef& fd = schema.fields[f];
        m_types.push_back(fd.type);
        Column& col = m_columns[f];
        if (fd.calculated) {
            col.kind = Kind::None;
        } else if (fd.type == FieldType::Text) {
            col.kind = Kind::Text;
            col.pool = std::make_unique<detail::StringPool>();
        } else if (storesReal(fd.type)) {
            col.kind = Kind::Real;
        } else {
            col.kind = Kind::Int;
        }
    }
}

// The success flag of parseDecimalInt is ignored, so the result is whatever it leaves in v, which
// starts at 0.
int64_t TableColumns::textAsInt(RowId row, int f) const {
    int64_t v = 0;
    parseDecimalInt(textAt(row, f), v);
    return v;
}

// strtod needs a terminated string, hence the copy; text that does not begin with a number gives
// 0.
double TableColumns::textAsReal(RowId row, int f) const {
    return std::strtod(std::string(textAt(row, f)).c_str(), nullptr);
}

// The null test comes first, so an empty value is reported as empty for every column kind.
Cell TableColumns::cellAt(RowId row, int f) const {
    if (isNullAt(row, f)) return Cell();
    const Column& col = m_columns[size_t(f)];
    switch (col.kind) {
    case Kind::Text:
        return Cell::text(textAt(row, f));
    case Kind::Real:
        return Cell::real(col.reals.get(row));
    case Kind::Int:
        // A Bool field kept in an int column comes back as a boolean cell, any non-zero value
        // meaning true.
        if (m_types[size_t(f)] == FieldType::Bool) return Cell::boolean(col.ints.get(row) != 0);
        return Cell::integer(col.ints.get(row));
    default:
        return Cell();
    }
}

// An int column is copied in bulk; other kinds fall back to converting row by row through intAt.
void TableColumns::readInts(int f, size_t from, size_t n, int64_t* out) const {
    const Column& col = m_columns[size_t(f)];
    if (col.kind == Kind::Int) {
        col.ints.read(from, n, out);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = intAt(RowId(from + i), f);
}

void TableColumns::readReals(int f, size_t from, size_t n, double* out) const {
    const Column& col = m_columns[size_t(f)];
    if (col.kind == Kind::Real) {
        col.reals.read(from, n, out);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = realAt(RowId(from + i), f);
}

void TableColumns::gatherInts(int f, const RowId* rows, size_t n, int64_t* out) const {
    const Column& col = m_columns[size_t(f)];
    if (col.kind == Kind::Int) {
        col.ints.gather(rows, n, out);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = intAt(rows[i], f);
}

void TableColumns::gatherReals(int f, const RowId* rows, size_t n, double* out) const {
    const Column& col = m_columns[size_t(f)];
    if (col.kind == Kind::Real) {
        col.reals.gather(rows, n, out);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = realAt(rows[i], f);
}

// A row equal to m_rows appends, any smaller one overwrites in place. m_rows is not advanced here:
// the callers raise it once every column holds the new row.
void TableColumns::storeValue(Column& col, size_t row, const Cell& value) {
    const bool append = row == m_rows;
    switch (col.kind) {
    case Kind::None:
        return;
    case Kind::Text: {
        // An empty text is stored as id 0 with no null bit, so 0 is the text column's empty
        // marker.
        const int64_t id = value.isNull() ? 0 : col.pool->intern(value.textValue());
        append ? col.ints.push_back(id) : col.ints.set(row, id);
        return;
    }
    case Kind::Real: {
        const double d = value.isNull() ? 0.0 : value.realValue();
        append ? col.reals.push_back(d) : col.reals.set(row, d);
        // The mask bit lets a stored 0.0 and an empty value differ, since both hold 0.0 in the
        // values.
        col.nulls.set(row, value.isNull());
        return;
    }
    case Kind::Int: {
        const int64_t v = value.isNull() ? 0 : value.intValue();
        append ? col.ints.push_back(v) : col.ints.set(row, v);
        col.nulls.set(row, value.isNull());
        return;
    }
    }
}

// values must hold one Cell per field. Every column is written at position m_rows before the count
// grows, so storeValue takes the append path for each of them.
void TableColumns::appendRow(const Cell* values) {
    for (size_t f = 0; f < m_columns.size(); ++f)
        storeValue(m_columns[f], m_rows, values[f]);
    ++m_rows;
}

void TableColumns::store(RowId row, int f, const Cell& value) {
    storeValue(m_columns[size_t(f)], row, value);
}

void TableColumns::clear() {
    for (Column& col : m_columns) {
        col.ints.clear();
        col.reals.clear();
        col.nulls.clear();
        if (col.pool) col.pool->clear();
    }
    m_rows = 0;
}

// keep has one entry per stored row. Each column's values are compacted by its own storage, and
// null masks are rebuilt by copying the kept rows' bits to their new positions.
void TableColumns::compact(const std::vector<bool>& keep) {
    for (Column& col : m_columns) {
        if (col.kind == Kind::None) continue;
        // A mask with no bit set needs no rebuilding. Example: keep {true, false, true} with rows
        // 1 and 2 empty gives a new mask where only position 1 is empty.
        if (col.nulls.any()) {
            detail::NullMask nulls;
            size_t out = 0;
            for (size_t i = 0; i < m_rows; ++i)
                if (keep[i]) nulls.set(out++, col.nulls.test(i));
            col.nulls = std::move(nulls);
        }
        if (col.kind == Kind::Real)
            col.reals.compact(keep);
        else
            col.ints.compact(keep);
    }
    m_rows = 0;
    // The new count is the number of kept rows: {true, false, true} gives 2.
    for (size_t i = 0; i < keep.size(); ++i)
        m_rows += keep[i];
}

void TableColumns::shrinkToFit() {
    for (Column& col : m_columns) {
        col.ints.shrinkToFit();
        col.reals.shrinkToFit();
        col.nulls.shrinkToFit();
    }
}

// Only the value, int and mask storage is counted; the text pools' contents are not added.
size_t TableColumns::memoryBytes() const {
    size_t n = 0;
    for (const Column& col : m_columns)
        n += col.ints.memoryBytes() + col.reals.memoryBytes() + col.nulls.memoryBytes();
    return n;
}

// Pads every field not marked in m_given with m_n empty values: id 0 for text, 0 with the null bit
// set for real and int columns, and nothing for calculated fields.
TableColumns::Append::~Append() {
    for (size_t f = 0; f < m_given.size(); ++f) {
        if (m_given[f]) continue;
        Column& col = m_columns.m_columns[f];
        for (size_t i = 0; i < m_n; ++i) {
            switch (col.kind) {
            case Kind::None:
                break;
            case Kind::Text:
                col.ints.push_back(0);
                break;
            case Kind::Real:
                col.reals.push_back(0.0);
                col.nulls.set(m_columns.m_rows + i, true);
                break;
            case Kind::Int:
                col.ints.push_back(0);
                col.nulls.set(m_columns.m_rows + i, true);
                break;
            }
        }
    }
    // The count grows only now, so during the padding m_rows + i addressed the new rows'
    // positions.
    m_columns.m_rows += m_n;
}

} // namespace vdx
