/*
 * Holds rows of a schema-defined table in a column store and shows them through a cursor that
 * walks the order, key range and filter kept by m_order. Edits go through a per-field buffer:
 * editRow or insertRow fills it and setField converts values into it. postRow runs the hooks and
 * the required and unique checks and commits the buffer; cancelRow drops it. Each change to stored
 * rows invalidates the order, and the cursor's position is found again only when a walk needs it.
 * Registered TableObserver objects hear of resets and current-row moves unless display is
 * suspended, as during a BulkLoad.
 */
#include "record_table.h"

#include "address.h"
#include "text_fold.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <utility>

namespace vdx {

namespace {

constexpr const char* kNotEditing = "Набор данных не находится в режиме редактирования или вставки";
constexpr const char* kEmptyDataset = "Не могу выполнить эту операцию для пустого набора данных (dataset)";

} // namespace

RecordTable::RecordTable(TableSchema schema)
    : m_schema(std::move(schema)), m_store(m_schema), m_order(*this, m_schema, m_store),
      m_buffer(m_schema.fields.size()), m_bufferTexts(m_schema.fields.size()),
      m_displayHooks(m_schema.fields.size()) {}

RecordTable::~RecordTable() {
    // The list is copied because tableGone may make an observer stop observing. m_table is cleared
    // first so that such a call finds no table and leaves the one being destroyed alone.
    for (TableObserver* o : std::vector<TableObserver*>(m_observers)) {
        o->m_table = nullptr;
        o->tableGone();
    }
}

TableObserver::~TableObserver() {
    stopObserving();
}

void TableObserver::observe(RecordTable& table) {
    // Observing the same table again does nothing, so an observer is never registered twice.
    if (m_table == &table) return;
    stopObserving();
    m_table = &table;
    table.addObserver(this);
}

void TableObserver::stopObserving() {
    if (!m_table) return;
    m_table->removeObserver(this);
    m_table = nullptr;
}

// Unlike fieldIndex, which gives a negative index for an unknown name, this throws with the
// table's name in the message.
int RecordTable::requireField(std::string_view name) const {
    const int f = fieldIndex(name);
    if (f < 0) throw StoreError(m_schema.name + ": поле '" + std::string(name) + "' не найдено");
    return f;
}

void RecordTable::requireOpen() const {
    if (!m_open) throw StoreError(store_text::kClosedDataset);
}

void RecordTable::open() {
    // A second open keeps the current row; only the first one moves to the first visible row.
    if (m_open) return;
    m_open = true;
    m_state = EditState::Browse;
    moveFirst();
}

void RecordTable::close() {
    m_open = false;
    m_state = EditState::Browse;
    m_current = kNoRow;
    m_eof = m_bof = true;
    notifyReset();
}

// --- values -------------------------------------------------------------------------------------

void RecordTable::storeCell(size_t row, int f, Cell value) {
    // Calculated fields are never stored; whatever is passed for them becomes an empty cell.
    if (m_schema.fields[size_t(f)].calculated) value = Cell();
    m_store.store(RowId(row), f, value);
}

std::string RecordTable::displayText(RowId row, int f) const {
    // A field's display hook, when set, replaces the plain text of the stored cell.
    if (const auto& hook = m_displayHooks[size_t(f)]) return hook(*this, row, f);
    return plainText(cellAt(row, f));
}

void RecordTable::setDisplayHook(int f, DisplayHook hook) {
    m_displayHooks[size_t(f)] = std::move(hook);
}

void RecordTable::rowsChanged() {
    m_order.invalidate();
}

// --- rows ---------------------------------------------------------------------------------------

void RecordTable::appendRow(std::span<const Cell> values) {
    requireOpen();
    if (m_state != EditState::Browse) cancelRow();
    const bool checksUnique = m_upkeep && std::any_of(m_schema.indexes.begin(), m_schema.indexes.end(),
                                                      [](auto& i) { return i.unique; });
    // The fast path skips the edit buffer, the hooks and the cursor and appends directly. It
    // converts into a stack array for up to 64 fields, or a heap vector for wider tables.
    // Calculated fields and fields past the end of values are stored empty.
    if (!m_beforeStore && !m_afterStore && !checksUnique) {
        // Convert everything first, so that a failing value leaves the table untouched.
        const size_t n = m_schema.fields.size();
        Cell converted[64];
        std::vector<Cell> big;
        Cell* cells = converted;
        if (n > 64) {
            big.resize(n);
            cells = big.data();
        }
        for (size_t f = 0; f < n; ++f) {
            const Cell v = f < values.size() && !m_schema.fields[f].calculated ? values[f] : Cell();
            cells[f] = convertForField(int(f), v, m_bufferTexts[f]);
        }
        m_store.appendRow(cells);
        rowsChanged();
        notifyReset();
        return;
    }
    // This path goes through the edit buffer so that beforeStore sees the row and uniqueness is
    // checked. Any throw cancels the buffered row and is rethrown, and afterStore runs only after
    // a commit.
    insertRow();
    try {
        for (size_t f = 0; f < values.size() && f < m_schema.fields.size(); ++f)
            if (!m_schema.fields[f].calculated) setField(int(f), values[f]);
        if (m_beforeStore) m_beforeStore(*this);
        if (!loadingInBulk()) checkUnique(kNoRow);
        commitBuffer(kNoRow);
    } catch (...) {
        cancelRow();
        throw;
    }
    if (m_afterStore) m_afterStore(*this);
}

void RecordTable::clearRows() {
    m_store.clear();
    m_state = EditState::Browse;
    rowsChanged();
    m_current = kNoRow;
    m_position = 0;
    m_positionStale = false;
    m_eof = m_bof = true;
    notifyReset();
}

// pick sees every stored row, whatever the order, key range or filter.
void RecordTable::removeRowsIf(const std::function<bool(const RecordTable&, RowId)>& pick) {
    if (m_state != EditState::Browse) cancelRow();
    const size_t rows = storedRows();
    std::vector<bool> keep(rows, true);
    bool any = false;
    for (RowId r = 0; r < rows; ++r)
        if (pick(*this, r)) {
            keep[r] = false;
            any = true;
        }
    if (!any) return;
    const RowId current = m_current;
    compactRows(keep);
    m_current = kNoRow;
    m_positionStale = false;
    if (m_open) {
        // The current row stays current when it was kept.
        if (current != kNoRow && current < keep.size() && keep[current]) {
            // The current row's new id is the count of kept rows before it: with keep {T,F,T,T}
            // and current row 3, it becomes row 2.
            const auto kept = RowId(std::count(keep.begin(), keep.begin() + current, true));
            // If that row lies outside the key range or is rejected by the filter, the first
            // visible row is taken instead.
            if (!moveToRow(kept)) moveFirst();
        } else {
            moveFirst();
        }
    }
    notifyReset();
}

void RecordTable::compactRows(const std::vector<bool>& keep) {
    m_store.compact(keep);
    rowsChanged();
}

void RecordTable::shrinkToFit() {
    m_store.shrinkToFit();
}

// --- batches ----------------------------------------------------------------------------------

RowBatch::RowBatch(RecordTable& table, size_t capacity)
    : m_table(table), m_capacity(capacity ? capacity : 1), m_ints(size_t(table.fieldCount())),
      m_reals(size_t(table.fieldCount())), m_set(size_t(table.fieldCount())) {
    // Each field gets a column of capacity slots, real or integer by its type, plus a byte per
    // slot marking whether a row set it. A capacity of zero is taken as one.
    table.requireOpen();
    for (int f = 0; f < table.fieldCount(); ++f) {
        if (storesReal(table.field(f).type))
            m_reals[size_t(f)].assign(m_capacity, 0.0);
        else
            m_ints[size_t(f)].assign(m_capacity, 0);
        m_set[size_t(f)].assign(m_capacity, 0);
    }
}

void RowBatch::flush() {
    if (m_count == 0) return;
    RecordTable& t = m_table;
    // New rows take ids from the current stored count onward, so base + i is row i of the batch.
    const size_t base = t.storedRows();
    bool allSet = true;
    {
        TableColumns::Append append(t.m_store, m_count);
        for (int f = 0; f < t.fieldCount(); ++f) {
            const auto& set = m_set[size_t(f)];
            const bool any = std::find(set.begin(), set.begin() + std::ptrdiff_t(m_count), 1) !=
                             set.begin() + std::ptrdiff_t(m_count);
            if (!any || t.field(f).calculated) continue; // every value empty
            // A field left unset in some rows forces the second pass below.
            if (std::find(set.begin(), set.begin() + std::ptrdiff_t(m_count), 0) !=
                set.begin() + std::ptrdiff_t(m_count))
                allSet = false;
            if (storesReal(t.field(f).type))
                append.reals(f, m_reals[size_t(f)].data());
            else
                append.ints(f, m_ints[size_t(f)].data());
        }
    }
    if (!allSet) {
        // Fields set in some rows only: the others are empty.
        for (int f = 0; f < t.fieldCount(); ++f) {
            const auto& set = m_set[size_t(f)];
            const bool any = std::find(set.begin(), set.begin() + std::ptrdiff_t(m_count), 1) !=
                             set.begin() + std::ptrdiff_t(m_count);
            if (!any || t.field(f).calculated) continue;
            // Unset slots were appended as zeros; they are overwritten with empty cells once the
            // append scope has closed.
            for (size_t i = 0; i < m_count; ++i)
                if (!set[i]) t.m_store.store(RowId(base + i), f, Cell());
        }
    }
    // Only the first m_count slots are zeroed, which covers every slot used, so the batch starts
    // again from slot zero.
    for (int f = 0; f < t.fieldCount(); ++f) {
        std::fill_n(m_set[size_t(f)].begin(), m_count, uint8_t(0));
        if (!m_ints[size_t(f)].empty()) std::fill_n(m_ints[size_t(f)].begin(), m_count, int64_t(0));
        if (!m_reals[size_t(f)].empty()) std::fill_n(m_reals[size_t(f)].begin(), m_count, 0.0);
    }
    m_count = 0;
    t.rowsChanged();
    t.notifyReset();
}

// --- editing ------------------------------------------------------------------------------------

void RecordTable::editRow() {
    requireOpen();
    if (m_state != EditState::Browse) return;
    // With no current row, editing becomes inserting a new row.
    if (m_current == kNoRow) {
        insertRow();
        return;
    }
    for (int f = 0; f < fieldCount(); ++f) {
        Cell c = cellAt(m_current, f);
        // Text is copied into the field's scratch string, so the buffered text lives in storage
        // the table keeps for that field.
        if (c.kind() == Cell::Kind::Text) {
            m_bufferTexts[size_t(f)].assign(c.textValue());
            c = Cell::text(m_bufferTexts[size_t(f)]);
        }
        m_buffer[size_t(f)] = c;
    }
    m_state = EditState::Edit;
}

void RecordTable::insertRow() {
    requireOpen();
    if (m_state != EditState::Browse) cancelRow();
    // A pending edit or insert is dropped, and every buffered field starts empty.
    std::fill(m_buffer.begin(), m_buffer.end(), Cell());
    m_state = EditState::Insert;
}

void RecordTable::setField(int f, Cell value) {
    if (m_state == EditState::Browse) throw StoreError(kNotEditing);
    std::string& scratch = m_bufferTexts[size_t(f)];
    Cell c = convertForField(f, value, scratch);
    // convertForField may return text that already lies in scratch. Any other text is copied
    // there, so the buffer never refers to the caller's storage.
    if (c.kind() == Cell::Kind::Text && c.textValue().data() != scratch.data()) {
        scratch.assign(c.textValue());
        c = Cell::text(scratch);
    }
    m_buffer[size_t(f)] = c;
}

void RecordTable::checkRequired() const {
    // An empty text is as much a missing value as an empty field.
    for (int f = 0; f < fieldCount(); ++f) {
        const Cell& value = m_buffer[size_t(f)];
        if (m_schema.fields[size_t(f)].required &&
            (value.isNull() || (value.kind() == Cell::Kind::Text && value.textValue().empty())))
            throw StoreError(store_text::fieldRequired(m_schema.fields[size_t(f)].title()));
    }
}

// Compares the buffer with every stored row for each unique index, skipping except, the row being
// edited. A row matches when every field of the index compares equal, and the cost grows with rows
// times unique indexes.
void RecordTable::checkUnique(RowId except) const {
    if (!m_upkeep) return;
    for (const IndexDef& index : m_schema.indexes) {
        if (!index.unique) continue;
        for (RowId r = 0; r < storedRows(); ++r) {
            if (r == except) continue;
            bool same = true;
            for (int f : index.fields)
                if (m_order.compareCellToRow(m_buffer[size_t(f)], r, f) != 0) {
                    same = false;
                    break;
                }
            if (same) throw StoreError(store_text::kDuplicate);
        }
    }
}

void RecordTable::commitBuffer(RowId target) {
    if (target == kNoRow) {
        std::vector<Cell> row(m_buffer);
        for (int f = 0; f < fieldCount(); ++f)
            if (m_schema.fields[size_t(f)].calculated) row[size_t(f)] = Cell();
        // The new row's id is the stored count before the append.
        target = static_cast<RowId>(storedRows());
        m_store.appendRow(row.data());
    } else {
        for (int f = 0; f < fieldCount(); ++f)
            if (!m_schema.fields[size_t(f)].calculated) storeCell(target, f, m_buffer[size_t(f)]);
    }
    m_state = EditState::Browse;
    rowsChanged();
    m_current = target;
    // Finding the row in the current order would sort the table after every post; that waits until
    // a walk needs the position.
    if (m_order.kind() == TableOrder::Kind::Natural)
        m_position = target;
    else
        m_positionStale = true;
    notifyReset();
}

void RecordTable::postRow() {
    requireOpen();
    if (m_state == EditState::Browse) return;
    // Editing writes back to the current row; inserting appends.
    const RowId target = m_state == EditState::Edit ? m_current : kNoRow;
    // beforeStore runs first, so values it sets are seen by the required and unique checks.
    if (m_beforeStore) m_beforeStore(*this);
    checkRequired();
    // Uniqueness is skipped while loadingInBulk holds.
    if (!loadingInBulk()) checkUnique(target);
    commitBuffer(target);
    if (m_afterStore) m_afterStore(*this);
    notifyCurrent();
}

void RecordTable::cancelRow() {
    m_state = EditState::Browse;
}

void RecordTable::deleteRow() {
    requireOpen();
    if (m_state != EditState::Browse) cancelRow();
    if (m_current == kNoRow) throw StoreError(kEmptyDataset);
    // The position must match the current row before the store is compacted, since it is where the
    // search for the next row starts.
    syncPosition();
    const size_t position = m_position;
    std::vector<bool> keep(storedRows(), true);
    keep[m_current] = false;
    compactRows(keep);
    // The row that followed the deleted one becomes current, or the new last row.
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    m_current = kNoRow;
    // Start at the old position, clamped to the key range, and skip rows the filter rejects. If
    // none remain, moveLast takes the new last row or leaves no current row.
    size_t pos = std::max(position, lo);
    while (pos < hi && !accepts(rowAtPosition(pos)))
        ++pos;
    if (pos < hi) {
        setCurrentPosition(pos, false, false);
    } else {
        moveLast();
    }
    if (m_afterDelete) m_afterDelete(*this);
    notifyReset();
}

// --- bulk loads ---------------------------------------------------------------------------------

RecordTable::BulkLoad::BulkLoad(RecordTable& table) : m_table(&table) {
    // Loads nest. Each level suspends display, and only the finish that brings the depth to zero
    // settles the table.
    ++table.m_bulkDepth;
    table.suspendDisplay();
}

size_t RecordTable::BulkLoad::finish() {
    // Clearing m_table makes finish run once; later calls return 0.
    RecordTable* t = std::exchange(m_table, nullptr);
    if (!t) return 0;
    size_t removed = 0;
    if (--t->m_bulkDepth == 0) {
        if (t->m_state != EditState::Browse) t->cancelRow();
        // m_settle runs before duplicates are removed, and the number of removed rows is returned.
        if (t->m_settle) t->m_settle(*t);
        removed = t->removeDuplicateKeys();
    }
    t->resumeDisplay();
    return removed;
}

void RecordTable::setStoredValue(RowId row, int f, Cell value) {
    // Writes straight into the store, bypassing the edit buffer, the hooks and the required and
    // unique checks.
    std::string scratch;
    storeCell(row, f, convertForField(f, value, scratch));
    rowsChanged();
    if (m_order.kind() != TableOrder::Kind::Natural) m_positionStale = true;
    notifyReset();
}

size_t RecordTable::removeDuplicateKeys() {
    const size_t rowCount = storedRows();
    if (!m_upkeep || rowCount < 2) return 0;
    std::vector<bool> keep(rowCount, true);
    size_t removed = 0;
    for (const IndexDef& index : m_schema.indexes) {
        if (!index.unique) continue;
        // Equal keys side by side, each run in storing order: all but the first of a run go.
        std::vector<RowId> rows(rowCount);
        std::iota(rows.begin(), rows.end(), RowId(0));
        std::sort(rows.begin(), rows.end(), [&](RowId a, RowId b) {
            const int c = m_order.compareRows(a, b, index.fields);
            return c != 0 ? c < 0 : a < b;
        });
        for (size_t i = 1; i < rows.size(); ++i)
            if (m_order.compareRows(rows[i - 1], rows[i], index.fields) == 0 && keep[rows[i]]) {
                keep[rows[i]] = false;
                ++removed;
            }
    }
    if (removed == 0) return 0;
    compactRows(keep);
    // Row ids shift after compaction, so the cursor restarts at the first visible row.
    m_current = kNoRow;
    m_positionStale = false;
    if (m_open) moveFirst();
    notifyReset();
    return removed;
}

// --- order, key range and filter ------------------------------------------------------------------

void RecordTable::syncPosition() {
    // Rows appended or posted since the order was last built leave it to be rebuilt; the current
    // row is then found again.
    if (m_positionStale || !m_order.valid()) positionAfterOrderChange();
}

void RecordTable::positionAfterOrderChange() {
    m_positionStale = false;
    // A current row beyond the stored count no longer exists, so the cursor is left without one.
    if (m_current == kNoRow || m_current >= storedRows()) {
        m_current = kNoRow;
        return;
    }
    m_position = m_order.positionOf(m_current);
}

void RecordTable::useIndex(std::string_view name) {
    const int index = m_schema.indexByName(name);
    // Unknown index names and the index already in use are ignored.
    if (index < 0) return;
    if (m_order.index() == index) return;
    m_order.useIndex(index);
    positionAfterOrderChange();
    notifyReset();
}

void RecordTable::sortByField(int f, bool descending) {
    m_order.sortBy(f, descending);
    positionAfterOrderChange();
    notifyReset();
}

void RecordTable::rebuildIndexes() {
    m_order.invalidate();
    positionAfterOrderChange();
}

void RecordTable::setKeyRange(std::span<const Cell> low, std::span<const Cell> high) {
    m_order.setKeyRange(low, high);
    // A new key range moves the cursor to its first visible row.
    if (m_open) moveFirst();
    notifyReset();
}

void RecordTable::clearKeyRange() {
    if (!m_order.hasKeyRange()) return;
    m_order.clearKeyRange();
    if (m_open) moveFirst();
    notifyReset();
}

void RecordTable::setRowFilter(bool on) {
    if (m_order.filterOn() == on) return;
    m_order.setFilterOn(on);
    if (m_open) moveFirst();
    notifyReset();
}

void RecordTable::refreshView() {
    // The current row stays unless the filter no longer accepts it.
    if (m_open && m_current != kNoRow && !accepts(m_current)) moveFirst();
    notifyReset();
}

bool RecordTable::seekKey(std::span<const Cell> keys) {
    requireOpen();
    size_t position = 0;
    // On a miss the cursor stays where it was.
    if (!m_order.seek(keys, position)) return false;
    setCurrentPosition(position, false, false);
    return true;
}

// --- navigation ---------------------------------------------------------------------------------

void RecordTable::setCurrentPosition(size_t pos, bool eof, bool bof) {
    m_position = pos;
    m_positionStale = false;
    m_current = rowAtPosition(pos);
    m_eof = eof;
    m_bof = bof;
    notifyCurrent();
}

void RecordTable::moveFirst() {
    requireOpen();
    if (m_state != EditState::Browse) cancelRow();
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    // The first visible row is current with BOF set; an empty view leaves no current row and both
    // flags set.
    for (size_t pos = lo; pos < hi; ++pos)
        if (accepts(rowAtPosition(pos))) {
            setCurrentPosition(pos, false, true);
            return;
        }
    m_current = kNoRow;
    m_eof = m_bof = true;
    notifyCurrent();
}

void RecordTable::moveLast() {
    requireOpen();
    if (m_state != EditState::Browse) cancelRow();
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    for (size_t pos = hi; pos > lo; --pos)
        if (accepts(rowAtPosition(pos - 1))) {
            setCurrentPosition(pos - 1, true, false);
            m_eof = false;
            return;
        }
    m_current = kNoRow;
    m_eof = m_bof = true;
    notifyCurrent();
}

void RecordTable::moveNext() {
    requireOpen();
    if (m_state != EditState::Browse) cancelRow();
    // Without a current row, moveNext only sets EOF.
    if (m_current == kNoRow) {
        m_eof = true;
        return;
    }
    syncPosition();
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    // Walking past the last visible row sets EOF but leaves the current row where it was.
    for (size_t pos = std::max(m_position + 1, lo); pos < hi; ++pos)
        if (accepts(rowAtPosition(pos))) {
            setCurrentPosition(pos, false, false);
            return;
        }
    m_eof = true;
}

void RecordTable::movePrior() {
    requireOpen();
    if (m_state != EditState::Browse) cancelRow();
    if (m_current == kNoRow) {
        m_bof = true;
        return;
    }
    syncPosition();
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    // Taking the minimum with hi lets a position beyond the range step back to the range's last
    // row.
    for (size_t pos = std::min(m_position, hi); pos > lo; --pos)
        if (accepts(rowAtPosition(pos - 1))) {
            setCurrentPosition(pos - 1, false, false);
            return;
        }
    m_bof = true;
}

bool RecordTable::atEnd() const {
    return m_eof || m_current == kNoRow;
}
bool RecordTable::atBegin() const {
    return m_bof || m_current == kNoRow;
}

bool RecordTable::moveToRow(RowId row) {
    requireOpen();
    // A row the filter rejects, or one outside the key range, gives false without moving the
    // cursor.
    if (row >= storedRows() || !accepts(row)) return false;
    const size_t pos = m_order.positionOf(row);
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    if (pos < lo || pos >= hi) return false;
    setCurrentPosition(pos, false, false);
    return true;
}

void RecordTable::restorePosition(RowId row) {
    if (row != kNoRow) moveToRow(row);
}

size_t RecordTable::countRows() const {
    requireOpen();
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    // Without filtering every position in the range is visible, so the count needs no scan.
    if (!m_order.filtering()) return hi - lo;
    size_t n = 0;
    for (size_t pos = lo; pos < hi; ++pos)
        n += accepts(rowAtPosition(pos));
    return n;
}

std::vector<RowId> RecordTable::visibleRows() const {
    std::vector<RowId> rows;
    if (!m_open) return rows;
    forEachVisible([&](RowId r) { rows.push_back(r); });
    return rows;
}

std::optional<RecordTable::PositionRange> RecordTable::unfilteredPositions() const {
    if (!m_open) return PositionRange{};
    // With a filter on, the range holds hidden rows, so no plain span of positions is given; a
    // closed table gives an empty range.
    if (m_order.filtering()) return std::nullopt;
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    return PositionRange{lo, hi - lo};
}

// --- current-row fields -------------------------------------------------------------------------

Cell RecordTable::cell(int f) const {
    // While editing, the buffer is read, so values set but not yet posted are seen.
    if (m_state != EditState::Browse) return m_buffer[size_t(f)];
    if (!m_open || m_current == kNoRow) return Cell();
    return cellAt(m_current, f);
}

bool RecordTable::isNull(int f) const {
    return cell(f).isNull();
}

int64_t RecordTable::asInt(int f) const {
    const Cell c = cell(f);
    switch (c.kind()) {
    case Cell::Kind::Int:
    case Cell::Kind::Bool:
        return c.intValue();
    case Cell::Kind::Real:
        // Real values are cut toward zero: 2.9 gives 2.
        return static_cast<int64_t>(c.realValue());
    case Cell::Kind::Text: {
        int64_t v = 0;
        // Text is trimmed and must be a decimal integer; otherwise this throws, naming the field.
        if (!parseDecimalInt(trimSpaces(c.textValue()), v))
            throw StoreError(store_text::invalidInteger(c.textValue(), field(f).title()));
        return v;
    }
    default:
        return 0;
    }
}

double RecordTable::asReal(int f) const {
    const Cell c = cell(f);
    switch (c.kind()) {
    case Cell::Kind::Int:
    case Cell::Kind::Bool:
        return static_cast<double>(c.intValue());
    case Cell::Kind::Real:
        return c.realValue();
    case Cell::Kind::Text:
        // The strtod result is not checked, so text that does not start with a number reads as 0.
        return std::strtod(std::string(c.textValue()).c_str(), nullptr);
    default:
        return 0;
    }
}

bool RecordTable::asBool(int f) const {
    const Cell c = cell(f);
    // From text, only "true" in any case, with spaces around it allowed, reads as true.
    if (c.kind() == Cell::Kind::Text) return equalsIgnoreCase(trimSpaces(c.textValue()), "true");
    if (c.kind() == Cell::Kind::Real) return c.realValue() != 0;
    return c.intValue() != 0;
}

std::string RecordTable::asText(int f) const {
    return plainText(cell(f));
}

// --- display and observers ----------------------------------------------------------------------

void RecordTable::resumeDisplay() {
    if (m_suspend == 0) return;
    // An unmatched resume is ignored. When the last suspension ends, one reset is sent if anything
    // changed meanwhile.
    if (--m_suspend == 0 && m_changedWhileSuspended) {
        m_changedWhileSuspended = false;
        notifyReset();
    }
}

void RecordTable::notifyReset() {
    if (m_suspend > 0) {
        m_changedWhileSuspended = true;
        return;
    }
    for (TableObserver* o : std::vector<TableObserver*>(m_observers))
        if (observedBy(o)) o->tableReset();
}

void RecordTable::notifyCurrent() {
    // The m_currentChanged callback runs even while display is suspended, but observers are not
    // told of moves made during that time.
    if (m_currentChanged) m_currentChanged(*this);
    if (m_suspend > 0) return;
    for (TableObserver* o : std::vector<TableObserver*>(m_observers))
        if (observedBy(o)) o->currentRowChanged();
}

void RecordTable::addObserver(TableObserver* observer) {
    m_observers.push_back(observer);
}

// An observer may stop observing, or go, while another one is being told.
bool RecordTable::observedBy(const TableObserver* observer) const {
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void RecordTable::removeObserver(TableObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

size_t RecordTable::memoryBytes() const {
    return m_order.memoryBytes() + m_store.memoryBytes();
}

} // namespace vdx
