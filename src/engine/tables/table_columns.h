#pragma once

#include "cell.h"
#include "column.h"
#include "schema.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vdx {

using RowId = uint32_t;
inline constexpr RowId kNoRow = UINT32_MAX;

/// The stored rows of a table, column by column in append order. A column keeps the smallest form
/// its values allow: integers in 1, 2 or 4 bytes while they fit, repeated date-times as numbers of
/// their distinct values, texts as numbers of their distinct texts. A calculated field stores
/// nothing.
///
/// Values are stored as given: converting a value for its field is convertForField's work.
class TableColumns {
public:
    explicit TableColumns(const TableSchema& schema);
    TableColumns(const TableColumns&) = delete;
    TableColumns& operator=(const TableColumns&) = delete;

    size_t rows() const { return m_rows; }
    FieldType type(int f) const { return m_types[size_t(f)]; }

    bool isNullAt(RowId row, int f) const {
        const Column& col = m_columns[size_t(f)];
        switch (col.kind) {
        case Kind::Text:
            return col.ints.get(row) == 0;
        case Kind::None:
            return true;
        default:
            return col.nulls.test(row);
        }
    }
    int64_t intAt(RowId row, int f) const {
        const Column& col = m_columns[size_t(f)];
        switch (col.kind) {
        case Kind::Int:
            return col.ints.get(row);
        case Kind::Real:
            return static_cast<int64_t>(col.reals.get(row));
        case Kind::Text:
            return textAsInt(row, f);
        default:
            return 0;
        }
    }
    double realAt(RowId row, int f) const {
        const Column& col = m_columns[size_t(f)];
        switch (col.kind) {
        case Kind::Real:
            return col.reals.get(row);
        case Kind::Int:
            return static_cast<double>(col.ints.get(row));
        case Kind::Text:
            return textAsReal(row, f);
        default:
            return 0;
        }
    }
    std::string_view textAt(RowId row, int f) const {
        const Column& col = m_columns[size_t(f)];
        if (col.kind != Kind::Text) return {};
        return col.pool->text(uint32_t(col.ints.get(row)));
    }
    /// The stored value as a cell; a text cell points into the column.
    Cell cellAt(RowId row, int f) const;

    /// Stored values of rows from .. from + n − 1 (an empty value reads as 0).
    void readInts(int f, size_t from, size_t n, int64_t* out) const;
    void readReals(int f, size_t from, size_t n, double* out) const;
    /// Stored values of the rows rows[0 .. n − 1], fetched together (an empty value reads as 0).
    void gatherInts(int f, const RowId* rows, size_t n, int64_t* out) const;
    void gatherReals(int f, const RowId* rows, size_t n, double* out) const;
    /// The column of a date-time or double field, for readers that work on its distinct values.
    const detail::RealColumn* realColumn(int f) const {
        return m_columns[size_t(f)].kind == Kind::Real ? &m_columns[size_t(f)].reals : nullptr;
    }
    /// The text numbers of a text field (0 for an empty value) and their texts.
    const detail::PackedInts* textIds(int f) const {
        return m_columns[size_t(f)].kind == Kind::Text ? &m_columns[size_t(f)].ints : nullptr;
    }
    const detail::StringPool* texts(int f) const { return m_columns[size_t(f)].pool.get(); }
    bool hasNulls(int f) const { return m_columns[size_t(f)].nulls.any(); }

    /// Appends one row of values already converted for their fields (one per field).
    void appendRow(const Cell* values);
    /// Overwrites one stored value (already converted).
    void store(RowId row, int f, const Cell& value);
    void clear();
    /// Keeps the rows whose keep flag is set, in order.
    void compact(const std::vector<bool>& keep);
    /// Gives back the unused ends of the columns' storage (after a long load).
    void shrinkToFit();
    /// Approximate heap bytes held by the stored rows.
    size_t memoryBytes() const;

    // --- appending many rows column by column ------------------------------------------------------

    /// The number of a text in a text field's list of distinct texts (the text is stored as it is).
    uint32_t internText(int f, std::string_view text) { return m_columns[size_t(f)].pool->intern(text); }

    /// Appends n rows column by column: every field not given a column before the append ends
    /// gets n empty values. Values must suit their fields already (texts as interned numbers,
    /// ports within range); given columns hold no empty values.
    class Append {
    public:
        Append(TableColumns& columns, size_t n)
            : m_columns(columns), m_n(n), m_given(columns.m_columns.size()) {}
        ~Append();
        Append(const Append&) = delete;
        Append& operator=(const Append&) = delete;

        template <typename T> void ints(int f, const T* values) {
            m_columns.m_columns[size_t(f)].ints.append(values, m_n);
            m_given[size_t(f)] = true;
        }
        void reals(int f, const double* values) {
            m_columns.m_columns[size_t(f)].reals.append(values, m_n);
            m_given[size_t(f)] = true;
        }
        /// Interned text numbers; 0 leaves a row's value empty.
        template <typename T> void textIds(int f, const T* ids) { ints(f, ids); }

    private:
        TableColumns& m_columns;
        size_t m_n;
        std::vector<bool> m_given;
    };

private:
    enum class Kind : uint8_t { None, Int, Real, Text };
    struct Column {
        Kind kind = Kind::None;
        detail::PackedInts ints; // integer, port and boolean values; text numbers
        detail::RealColumn reals;
        detail::NullMask nulls; // integer and real fields
        std::unique_ptr<detail::StringPool> pool;
    };

    int64_t textAsInt(RowId row, int f) const;
    double textAsReal(RowId row, int f) const;
    void storeValue(Column& col, size_t row, const Cell& value); // row == m_rows appends

    std::vector<FieldType> m_types;
    std::vector<Column> m_columns;
    size_t m_rows = 0;
};

/// Field types whose values are doubles (dates, times, date-times and doubles).
inline bool storesReal(FieldType t) {
    return t == FieldType::Double || t == FieldType::DateTime || t == FieldType::Date || t == FieldType::Time;
}

/// A value made fit for a field: a text cut to the field's size, a double given for an integer
/// field rounded (halves to the even neighbour), a text read as a number for a numeric field,
/// ports and small integers checked against their range. Throws StoreError when a value does not
/// fit. A converted text may point into scratch.
Cell convertForField(const FieldDef& field, Cell value, std::string& scratch);

/// A value as plain text: decimal numbers, "True"/"False", texts as stored, empty for null.
std::string plainText(const Cell& c);

} // namespace vdx
