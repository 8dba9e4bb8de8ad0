#pragma once

#include "cell.h"
#include "schema.h"
#include "store_error.h"
#include "table_columns.h"
#include "table_order.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vdx {

class RecordTable;

/// Told when a table's rows or order change, so that views can follow. An observer registers
/// with observe() and is unregistered by its destructor; a table that goes first lets go of its
/// observers (observedTable() becomes null and tableGone() is called), so neither side has to
/// outlive the other.
class TableObserver {
public:
    TableObserver() = default;
    TableObserver(const TableObserver&) = delete;
    TableObserver& operator=(const TableObserver&) = delete;
    virtual ~TableObserver();

    /// Starts observing a table, and stops observing the one observed before.
    void observe(RecordTable& table);
    void stopObserving();
    RecordTable* observedTable() const { return m_table; }

    /// Rows, order or visibility changed in a way that needs a full refresh.
    virtual void tableReset() = 0;
    /// The current row moved.
    virtual void currentRowChanged() {}
    /// The observed table is being destroyed; it is no longer observed when this is called.
    virtual void tableGone() {}

private:
    friend class RecordTable;
    RecordTable* m_table = nullptr;
};

/// An in-memory table of typed rows with the navigation, editing, ordering and filtering
/// operations the analyser performs on its traffic, summary and configuration tables.
///
/// The stored rows are the table's columns (TableColumns); which of them are visible and in which
/// order is its TableOrder; the table itself adds the cursor (the current row and navigation),
/// editing, hooks and observers. Code that only reads holds a const RecordTable&: stored values by
/// row id, and the visible rows by position or through forEachVisible.
class RowBatch;

class RecordTable {
public:
    enum class EditState : uint8_t { Browse, Edit, Insert };
    using RowHook = std::function<void(RecordTable&)>;
    using RowFilter = std::function<bool(const RecordTable&, RowId)>;
    using SaveTest = std::function<bool(const RecordTable&, RowId)>;
    using DisplayHook = std::function<std::string(const RecordTable&, RowId, int field)>;

    explicit RecordTable(TableSchema schema);
    ~RecordTable();
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    const TableSchema& schema() const { return m_schema; }
    const std::string& name() const { return m_schema.name; }
    int fieldCount() const { return static_cast<int>(m_schema.fields.size()); }
    const FieldDef& field(int f) const { return m_schema.fields[size_t(f)]; }
    int fieldIndex(std::string_view name) const { return m_schema.fieldIndex(name); }
    /// Like fieldIndex, but a missing field is a programming error reported as a StoreError.
    int requireField(std::string_view name) const;

    // --- life ---------------------------------------------------------------------------------
    void open();
    void close();
    bool isOpen() const { return m_open; }

    // --- rows -------------------------------------------------------------------------------
    /// Adds one row from values in field order and stores it (hooks, uniqueness while index
    /// upkeep is on). Missing trailing values leave their fields empty.
    void appendRow(std::span<const Cell> values);
    void appendRow(std::initializer_list<Cell> values) {
        appendRow(std::span(values.begin(), values.size()));
    }
    void clearRows();
    /// Removes every stored row the predicate picks, whatever the range and filter.
    void removeRowsIf(const std::function<bool(const RecordTable&, RowId)>& pick);
    /// Appends n rows column by column, without hooks or checks: the fast way to load many rows.
    /// Values must suit their fields already (texts cut to size and interned, ports in range); a
    /// field given no column gets n empty values.
    class Append {
    public:
        Append(RecordTable& table, size_t n) : m_table(table) {
            table.requireOpen();
            m_columns.emplace(table.m_store, n);
        }
        ~Append() {
            m_columns.reset();
            m_table.rowsChanged();
            m_table.notifyReset();
        }
        Append(const Append&) = delete;
        Append& operator=(const Append&) = delete;
        template <typename T> void ints(int f, const T* values) { m_columns->ints(f, values); }
        void reals(int f, const double* values) { m_columns->reals(f, values); }
        /// Interned text numbers (internText); 0 leaves a row's value empty.
        template <typename T> void textIds(int f, const T* ids) { m_columns->textIds(f, ids); }

    private:
        RecordTable& m_table;
        std::optional<TableColumns::Append> m_columns;
    };
    /// The number under which a text field keeps a text, for Append::textIds.
    uint32_t internText(int f, std::string_view text) { return m_store.internText(f, text); }

    /// Every stored row, whatever the key range and row filter.
    size_t storedRows() const { return m_store.rows(); }
    /// Gives back the unused ends of the columns' storage, once a long load is over.
    void shrinkToFit();

    // --- direct reading of a stored row (no open check; used by hot loops and views) ------------
    bool isNullAt(RowId row, int f) const { return m_store.isNullAt(row, f); }
    int64_t intAt(RowId row, int f) const { return m_store.intAt(row, f); }
    double realAt(RowId row, int f) const { return m_store.realAt(row, f); }
    bool boolAt(RowId row, int f) const { return intAt(row, f) != 0; }
    std::string_view textAt(RowId row, int f) const { return m_store.textAt(row, f); }
    Cell cellAt(RowId row, int f) const { return m_store.cellAt(row, f); }
    /// The stored columns, for readers that take many rows at once.
    const TableColumns& columns() const { return m_store; }
    /// The display text of a stored value: the field's display hook, or a plain rendering.
    std::string displayText(RowId row, int f) const;

    // --- navigation over the visible rows ----------------------------------------------------------
    void moveFirst();
    void moveNext();
    void movePrior();
    void moveLast();
    bool atEnd() const;
    bool atBegin() const;
    bool hasCurrent() const { return m_current != kNoRow; }
    RowId currentRow() const { return m_current; }
    /// Makes a stored row current (it must be visible); false when it is not.
    bool moveToRow(RowId row);

    // --- fields of the current row (reads see the edit buffer while editing) -----------------------
    bool isNull(int f) const;
    int64_t asInt(int f) const;
    double asReal(int f) const;
    bool asBool(int f) const;
    std::string asText(int f) const;
    Cell cell(int f) const;
    /// Writes a field of the row being edited or inserted.
    void setField(int f, Cell value);
    void setNull(int f) { setField(f, Cell()); }

    // --- editing -----------------------------------------------------------------------------
    void editRow();
    /// Starts a new empty row; postRow() stores it at the end.
    void insertRow();
    void postRow();
    void cancelRow();
    void deleteRow();
    EditState state() const { return m_state; }

    // --- order, key range, filter ----------------------------------------------------------------
    /// Finds the first visible row whose leading fields of the current index equal the keys.
    bool seekKey(std::span<const Cell> keys);
    bool seekKey(std::initializer_list<Cell> keys) { return seekKey(std::span(keys.begin(), keys.size())); }
    /// Selects a declared index by name (any letter case); an unknown name changes nothing.
    void useIndex(std::string_view name);
    int currentIndex() const { return m_order.index(); }
    void sortByField(int f, bool descending);
    /// The field of the current one-field sort, or -1.
    int sortField() const { return m_order.sortField(); }
    bool sortDescending() const { return m_order.descending(); }
    void setKeyRange(std::span<const Cell> low, std::span<const Cell> high);
    void setKeyRange(std::initializer_list<Cell> low, std::initializer_list<Cell> high) {
        setKeyRange(std::span(low.begin(), low.size()), std::span(high.begin(), high.size()));
    }
    void clearKeyRange();
    bool hasKeyRange() const { return m_order.hasKeyRange(); }

    void setFilterCallback(RowFilter filter) { m_order.setFilterCallback(std::move(filter)); }
    void setRowFilter(bool on);
    bool rowFilterOn() const { return m_order.filterOn(); }
    /// Re-asks the row filter and tells the views.
    void refreshView();

    /// Loading many stored rows at once (a table file, an old settings section, an import). While a
    /// BulkLoad lives, posted rows skip the unique-index check, their position in the current order
    /// is found only when next needed, and the display is suspended, so that n rows cost one sort in
    /// all. Store hooks can tell (loadingInBulk()) that keys are settled at the end: when the last
    /// BulkLoad ends, the settle hook runs (it may give rows new keys), and then a row whose unique
    /// key a row stored before it already has is removed.
    class BulkLoad {
    public:
        explicit BulkLoad(RecordTable& table);
        ~BulkLoad() { finish(); }
        BulkLoad(const BulkLoad&) = delete;
        BulkLoad& operator=(const BulkLoad&) = delete;
        /// Ends the load now; the number of rows removed for a key an earlier row has.
        size_t finish();

    private:
        RecordTable* m_table;
    };
    bool loadingInBulk() const { return m_bulkDepth > 0; }
    void setSettleHook(RowHook hook) { m_settle = std::move(hook); }
    /// Writes a value of a stored row directly, converted for its field: no hooks, no checks. For
    /// settle hooks, which repair what a bulk load brought in.
    void setStoredValue(RowId row, int f, Cell value);

    void setIndexUpkeep(bool on) { m_upkeep = on; }
    bool indexUpkeep() const { return m_upkeep; }
    void rebuildIndexes();

    void suspendDisplay() { ++m_suspend; }
    void resumeDisplay();
    bool displaySuspended() const { return m_suspend > 0; }
    /// True while the display is suspended and the rows, order or visibility changed since: what a
    /// view read before no longer matches the table until it is told to reset at the resume.
    bool displayStale() const { return m_suspend > 0 && m_changedWhileSuspended; }

    /// The number of visible rows.
    size_t countRows() const;
    /// The visible rows in the current order (for views that need random access).
    std::vector<RowId> visibleRows() const;
    /// When no row filter narrows the table, its visible rows are the positions first .. first +
    /// count − 1 of the current order (see rowAt), and a view needs no copy of them.
    struct PositionRange {
        size_t first = 0;
        size_t count = 0;
    };
    std::optional<PositionRange> unfilteredPositions() const;
    /// The row at a position of the current order (0 .. storedRows() − 1).
    RowId rowAt(size_t position) const { return m_order.rowAt(position); }
    /// True when the current order is the order of the stored rows (row id = position).
    bool inStoredOrder() const { return m_order.isIdentity(); }
    /// Calls f(row) for each visible row, in the current order.
    template <class F> void forEachVisible(F f) const {
        if (!m_open) return;
        size_t lo = 0, hi = 0;
        m_order.bounds(lo, hi);
        const bool filtering = m_order.filtering();
        if (m_order.isIdentity()) {
            for (size_t pos = lo; pos < hi; ++pos)
                if (!filtering || m_order.accepts(RowId(pos))) f(RowId(pos));
            return;
        }
        for (size_t pos = lo; pos < hi; ++pos) {
            const RowId row = m_order.rowAt(pos);
            if (!filtering || m_order.accepts(row)) f(row);
        }
    }

    RowId savePosition() const { return m_current; }
    void restorePosition(RowId row);

    // --- hooks and observers -----------------------------------------------------------------
    void setBeforeStore(RowHook hook) { m_beforeStore = std::move(hook); }
    void setAfterStore(RowHook hook) { m_afterStore = std::move(hook); }
    void setAfterDelete(RowHook hook) { m_afterDelete = std::move(hook); }
    void setCurrentChanged(RowHook hook) { m_currentChanged = std::move(hook); }
    void setSaveTest(SaveTest test) { m_saveTest = std::move(test); }
    const SaveTest& saveTest() const { return m_saveTest; }
    void setDisplayHook(int f, DisplayHook hook);

    /// Approximate heap bytes held by the stored rows.
    size_t memoryBytes() const;

private:
    friend class RowBatch;

    void requireOpen() const;
    void storeCell(size_t row, int f, Cell value); // row == storedRows() appends
    Cell convertForField(int f, Cell value, std::string& scratch) const {
        return vdx::convertForField(m_schema.fields[size_t(f)], value, scratch);
    }
    void commitBuffer(RowId target);
    void checkRequired() const;
    void checkUnique(RowId except) const;
    void rangeBounds(size_t& lo, size_t& hi) const { m_order.bounds(lo, hi); }
    RowId rowAtPosition(size_t pos) const { return m_order.rowAt(pos); }
    bool accepts(RowId row) const { return m_order.accepts(row); }
    void rowsChanged();
    void setCurrentPosition(size_t pos, bool eof, bool bof);
    void positionAfterOrderChange();
    void notifyReset();
    void notifyCurrent();
    friend class TableObserver;
    void addObserver(TableObserver* observer);
    void removeObserver(TableObserver* observer);
    bool observedBy(const TableObserver* observer) const;
    void compactRows(const std::vector<bool>& keep);
    void syncPosition();
    size_t removeDuplicateKeys();

    TableSchema m_schema;
    TableColumns m_store;
    TableOrder m_order;
    bool m_open = false;
    bool m_upkeep = true;

    // cursor
    RowId m_current = kNoRow;
    size_t m_position = 0;        // position in the current order
    bool m_positionStale = false; // m_position is to be found again before it is used
    bool m_eof = true;
    bool m_bof = true;

    // editing
    EditState m_state = EditState::Browse;
    std::vector<Cell> m_buffer;
    std::vector<std::string> m_bufferTexts;

    // hooks
    RowHook m_beforeStore, m_afterStore, m_afterDelete, m_currentChanged, m_settle;
    SaveTest m_saveTest;
    std::vector<DisplayHook> m_displayHooks;
    std::vector<TableObserver*> m_observers;
    int m_suspend = 0;
    bool m_changedWhileSuspended = false;
    int m_bulkDepth = 0;
};

/// Appends rows in batches, column by column: the fast way to load many rows into a table without
/// store hooks. Values must already suit their fields (texts cut to size, ports in range); a field
/// not set in a row stays empty. Rows reach the table when the batch fills, at flush() and when the
/// batch is destroyed.
class RowBatch {
public:
    explicit RowBatch(RecordTable& table, size_t capacity = 4096);
    ~RowBatch() { flush(); }
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    void setInt(int f, int64_t v) {
        m_ints[size_t(f)][m_count] = v;
        m_set[size_t(f)][m_count] = 1;
    }
    void setReal(int f, double v) {
        m_reals[size_t(f)][m_count] = v;
        m_set[size_t(f)][m_count] = 1;
    }
    /// Stores the text now (the view need not outlive the call); an empty view leaves the field empty.
    void setText(int f, std::string_view v) {
        if (v.empty()) return;
        m_ints[size_t(f)][m_count] = m_table.m_store.internText(f, v);
        m_set[size_t(f)][m_count] = 1;
    }
    void endRow() {
        if (++m_count == m_capacity) flush();
    }
    void flush();

private:
    RecordTable& m_table;
    size_t m_capacity;
    size_t m_count = 0;
    std::vector<std::vector<int64_t>> m_ints;
    std::vector<std::vector<double>> m_reals;
    std::vector<std::vector<uint8_t>> m_set;
};

/// Keeps the views of tables from following their changes while a long operation runs; they
/// catch up once, when it ends (or at resume()).
class DisplaySuspension {
public:
    explicit DisplaySuspension(std::vector<RecordTable*> tables) : m_tables(std::move(tables)) {
        for (RecordTable* t : m_tables)
            t->suspendDisplay();
    }
    explicit DisplaySuspension(RecordTable& table) : DisplaySuspension(std::vector<RecordTable*>{&table}) {}
    ~DisplaySuspension() { resume(); }
    DisplaySuspension(const DisplaySuspension&) = delete;
    DisplaySuspension& operator=(const DisplaySuspension&) = delete;
    void resume() {
        for (RecordTable* t : m_tables)
            t->resumeDisplay();
        m_tables.clear();
    }

private:
    std::vector<RecordTable*> m_tables;
};

} // namespace vdx
