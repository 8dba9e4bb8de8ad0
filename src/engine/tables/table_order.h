#pragma once

#include "cell.h"
#include "schema.h"
#include "table_columns.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vdx {

class RecordTable;

/// The order, key range and row filter of a table: which stored rows are visible, and in which
/// order. The order is append order, a declared index, or a one-field sort; an index or sort is a
/// permutation of row ids built when first needed, or no permutation at all when the stored rows
/// are in that order already (the traffic table by time, as the logs write it).
class TableOrder {
public:
    using RowFilter = std::function<bool(const RecordTable&, RowId)>;
    enum class Kind : uint8_t { Natural, Index, Sort };

    TableOrder(const RecordTable& owner, const TableSchema& schema, const TableColumns& columns);
    TableOrder(const TableOrder&) = delete;
    TableOrder& operator=(const TableOrder&) = delete;

    Kind kind() const { return m_kind; }
    int index() const { return m_kind == Kind::Index ? m_index : -1; }
    int sortField() const { return m_kind == Kind::Sort ? m_sortField : -1; }
    bool descending() const { return m_descending; }
    void useIndex(int index);
    void sortBy(int f, bool descending);
    /// The stored rows changed: the order is built again when next needed.
    void invalidate() { m_valid = false; }
    bool valid() const { return m_kind == Kind::Natural || m_valid; }

    /// The row at a position of the current order (0 .. rows − 1).
    RowId rowAt(size_t position) const {
        if (m_kind == Kind::Natural) return RowId(position);
        build();
        return m_identity ? RowId(position) : m_rows[position];
    }
    /// Where a stored row stands in the current order.
    size_t positionOf(RowId row) const;
    /// True when position and row are the same for every row: append order, or an order the rows
    /// already have.
    bool isIdentity() const {
        if (m_kind == Kind::Natural) return true;
        build();
        return m_identity;
    }

    // --- key range on the current index ------------------------------------------------------------
    void setKeyRange(std::span<const Cell> low, std::span<const Cell> high);
    void clearKeyRange();
    bool hasKeyRange() const { return m_rangeOn; }
    /// The positions inside the key range: lo .. hi − 1 (all positions without a range).
    void bounds(size_t& lo, size_t& hi) const;
    /// The first position inside the range whose leading index fields equal the keys and whose row
    /// the filter accepts; false when there is none (or no index is current).
    bool seek(std::span<const Cell> keys, size_t& position) const;

    // --- row filter ---------------------------------------------------------------------------------
    void setFilterCallback(RowFilter filter) { m_filter = std::move(filter); }
    void setFilterOn(bool on) { m_filterOn = on; }
    bool filterOn() const { return m_filterOn; }
    /// True while the filter is on and has a callback: then not every row in range is visible.
    bool filtering() const { return m_filterOn && m_filter; }
    bool accepts(RowId row) const { return !filtering() || m_filter(m_owner, row); }

    // --- comparing stored values -------------------------------------------------------------------
    /// Compares a key value with a stored one as the index and sort orders do: empty first, texts
    /// without regard to letter case.
    int compareCellToRow(const Cell& key, RowId row, int f) const;
    int compareRows(RowId a, RowId b, std::span<const int> fields) const;

    size_t memoryBytes() const { return m_rows.size() * sizeof(RowId); }

private:
    void build() const;
    void sortOneField(int f, bool descending) const;

    const RecordTable& m_owner;
    const TableSchema& m_schema;
    const TableColumns& m_columns;

    Kind m_kind = Kind::Natural;
    int m_index = -1;
    int m_sortField = -1;
    bool m_descending = false;
    /// Row ids by position, in memory of its own so that a sort can leave them in the words it
    /// sorted and give back the rest.
    class RowIds {
    public:
        RowIds() = default;
        RowIds(const RowIds&) = delete;
        RowIds& operator=(const RowIds&) = delete;
        ~RowIds() { clear(); }
        RowId operator[](size_t i) const { return m_data[i]; }
        RowId* data() { return m_data; }
        RowId* begin() { return m_data; }
        RowId* end() { return m_data + m_size; }
        const RowId* begin() const { return m_data; }
        const RowId* end() const { return m_data + m_size; }
        size_t size() const { return m_size; }
        void clear();
        void resize(size_t n); // contents undefined
        /// Takes over memory from malloc holding n row ids, perhaps with room for more.
        void adopt(RowId* data, size_t n);

    private:
        RowId* m_data = nullptr;
        size_t m_size = 0;
    };
    mutable RowIds m_rows; // position -> row, unless m_identity
    mutable bool m_valid = false;
    mutable bool m_identity = false;

    bool m_rangeOn = false;
    std::vector<Cell> m_rangeLow, m_rangeHigh;
    std::vector<std::string> m_rangeTexts;

    RowFilter m_filter;
    bool m_filterOn = false;
};

} // namespace vdx
