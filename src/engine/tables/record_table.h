#pragma once

#include "cell.h"
#include "column.h"
#include "schema.h"
#include "text_error.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vdx {

using RowId = uint32_t;
inline constexpr RowId kNoRow = UINT32_MAX;

/// A failure of a record-store operation; text() is the user-facing text.
class StoreError : public TextError {
public:
    using TextError::TextError;
};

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
/// Rows are kept column by column in append order; an order (a declared index or a one-field
/// sort) is a permutation of row ids built when first needed. The visible rows are those of the
/// current order inside the key range that the row filter, when on, accepts.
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
    /// Every stored row, whatever the key range and row filter.
    size_t storedRows() const { return m_rows; }

    // --- direct reading of a stored row (no open check; used by hot loops and views) ------------
    bool isNullAt(RowId row, int f) const {
        const Column& col = m_columns[size_t(f)];
        if (m_schema.fields[size_t(f)].type == FieldType::Text) return col.ints.get(row) == 0;
        return col.nulls.test(row);
    }
    int64_t intAt(RowId row, int f) const {
        const Column& col = m_columns[size_t(f)];
        switch (m_schema.fields[size_t(f)].type) {
        case FieldType::Double:
        case FieldType::DateTime:
        case FieldType::Date:
        case FieldType::Time:
            return static_cast<int64_t>(col.reals[row]);
        case FieldType::Text:
            return textAsInt(row, f);
        default:
            return col.ints.get(row);
        }
    }
    double realAt(RowId row, int f) const {
        const Column& col = m_columns[size_t(f)];
        switch (m_schema.fields[size_t(f)].type) {
        case FieldType::Double:
        case FieldType::DateTime:
        case FieldType::Date:
        case FieldType::Time:
            return col.reals[row];
        case FieldType::Text:
            return textAsReal(row, f);
        default:
            return static_cast<double>(col.ints.get(row));
        }
    }
    bool boolAt(RowId row, int f) const { return intAt(row, f) != 0; }
    std::string_view textAt(RowId row, int f) const;
    Cell cellAt(RowId row, int f) const;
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
    int currentIndex() const { return m_orderKind == OrderKind::Index ? m_orderIndex : -1; }
    void sortByField(int f, bool descending);
    /// The field of the current one-field sort, or -1.
    int sortField() const { return m_orderKind == OrderKind::Sort ? m_sortField : -1; }
    bool sortDescending() const { return m_sortDescending; }
    void setKeyRange(std::span<const Cell> low, std::span<const Cell> high);
    void setKeyRange(std::initializer_list<Cell> low, std::initializer_list<Cell> high) {
        setKeyRange(std::span(low.begin(), low.size()), std::span(high.begin(), high.size()));
    }
    void clearKeyRange();
    bool hasKeyRange() const { return m_rangeOn; }

    void setFilterCallback(RowFilter filter) { m_filter = std::move(filter); }
    void setRowFilter(bool on);
    bool rowFilterOn() const { return m_filterOn; }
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
    RowId rowAt(size_t position) const { return rowAtPosition(position); }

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
    enum class OrderKind : uint8_t { Natural, Index, Sort };
    struct Column {
        detail::PackedInts ints; // integer, port, boolean fields; text ids
        detail::ChunkedVector<double> reals;
        detail::NullMask nulls;  // numeric fields only; texts use id 0
        detail::StringPool pool; // text fields only
    };

    void requireOpen() const;
    int64_t textAsInt(RowId row, int f) const;
    double textAsReal(RowId row, int f) const;
    void storeCell(size_t row, int f, Cell value); // row == m_rows appends
    Cell convertForField(int f, Cell value, std::string& scratch) const;
    void commitBuffer(RowId target);
    void checkRequired() const;
    void checkUnique(RowId except) const;
    int compareRows(RowId a, RowId b, std::span<const int> fields) const;
    int compareCellToRow(const Cell& key, RowId row, int f) const;
    const std::vector<RowId>& order() const;
    void sortOneField(int f, bool descending) const;
    void invalidateOrders();
    void rangeBounds(size_t& lo, size_t& hi) const;
    RowId rowAtPosition(size_t pos) const;
    bool accepts(RowId row) const;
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
    std::vector<Column> m_columns;
    size_t m_rows = 0;
    bool m_open = false;

    // order
    OrderKind m_orderKind = OrderKind::Natural;
    int m_orderIndex = -1;
    int m_sortField = -1;
    bool m_sortDescending = false;
    mutable std::vector<RowId> m_orderRows;
    mutable bool m_orderValid = false;
    bool m_upkeep = true;

    // key range
    bool m_rangeOn = false;
    std::vector<Cell> m_rangeLow, m_rangeHigh;
    std::vector<std::string> m_rangeTexts;

    // filter
    RowFilter m_filter;
    bool m_filterOn = false;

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

/// Appends rows in batches, column by column: the fast way to load millions of rows into a table
/// without store hooks. Values must already suit their fields (texts cut to size, ports in range);
/// a field not set in a row stays empty. Rows reach the table when the batch fills, at flush()
/// and when the batch is destroyed.
class RowBatch {
public:
    explicit RowBatch(RecordTable& table, size_t capacity = 4096);
    ~RowBatch() { flush(); }
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    void setInt(int f, int64_t v) {
        m_ints[size_t(f)][m_count] = v;
        m_nulls[size_t(f)][m_count] = 0;
    }
    void setReal(int f, double v) {
        m_reals[size_t(f)][m_count] = v;
        m_nulls[size_t(f)][m_count] = 0;
    }
    /// Stores the text now (the view need not outlive the call); an empty view leaves the field empty.
    void setText(int f, std::string_view v) {
        if (v.empty()) return;
        m_ints[size_t(f)][m_count] = m_table.m_columns[size_t(f)].pool.intern(v);
        m_nulls[size_t(f)][m_count] = 0;
    }
    void endRow() {
        if (++m_count == m_capacity) flush();
    }
    void flush();

private:
    void clearRowState();

    RecordTable& m_table;
    size_t m_capacity;
    size_t m_count = 0;
    std::vector<std::vector<int64_t>> m_ints;
    std::vector<std::vector<double>> m_reals;
    std::vector<std::vector<uint8_t>> m_nulls;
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

/// A value as plain text: decimal numbers, "True"/"False", texts as stored, empty for null.
std::string plainText(const Cell& c);

/// Failure texts of the store.
namespace store_text {
inline constexpr const char* kClosedDataset =
    "Не могу выполнить эту операцию для закрытого набора данных (dataset)";
inline constexpr const char* kDuplicate = "Duplicate index value. Operation aborted.";
std::string fieldRequired(std::string_view label);
std::string invalidInteger(std::string_view text, std::string_view label);
std::string outOfRange(double value, std::string_view label, double low, double high);
} // namespace store_text

} // namespace vdx
