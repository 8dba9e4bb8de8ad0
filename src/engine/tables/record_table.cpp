#include "record_table.h"

#include "address.h"
#include "text_fold.h"
#include "utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace vdx {
namespace store_text {

std::string fieldRequired(std::string_view label) {
    return "Поле '" + std::string(label) + "' должно иметь значение";
}

std::string invalidInteger(std::string_view text, std::string_view label) {
    return "'" + std::string(text) + "' - неверное целое значение для поля '" + std::string(label) + "'";
}

namespace {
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

constexpr const char* kNotEditing = "Набор данных не находится в режиме редактирования или вставки";
constexpr const char* kEmptyDataset = "Не могу выполнить эту операцию для пустого набора данных (dataset)";

bool storesReal(FieldType t) {
    return t == FieldType::Double || t == FieldType::DateTime || t == FieldType::Date || t == FieldType::Time;
}

// Cuts UTF-8 text to at most n characters (no limit when n is 0).
std::string_view cutToChars(std::string_view s, int n) {
    return n <= 0 ? s : utf8::firstChars(s, size_t(n));
}

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string plainReal(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <typename T> int threeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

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

RecordTable::RecordTable(TableSchema schema)
    : m_schema(std::move(schema)), m_columns(m_schema.fields.size()), m_buffer(m_schema.fields.size()),
      m_bufferTexts(m_schema.fields.size()), m_displayHooks(m_schema.fields.size()) {
    if (m_schema.currentIndex >= 0) {
        m_orderKind = OrderKind::Index;
        m_orderIndex = m_schema.currentIndex;
    }
}

RecordTable::~RecordTable() {
    for (TableObserver* o : std::vector<TableObserver*>(m_observers)) {
        o->m_table = nullptr;
        o->tableGone();
    }
}

TableObserver::~TableObserver() {
    stopObserving();
}

void TableObserver::observe(RecordTable& table) {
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

int RecordTable::requireField(std::string_view name) const {
    const int f = fieldIndex(name);
    if (f < 0) throw StoreError(m_schema.name + ": поле '" + std::string(name) + "' не найдено");
    return f;
}

void RecordTable::requireOpen() const {
    if (!m_open) throw StoreError(store_text::kClosedDataset);
}

void RecordTable::open() {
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

Cell RecordTable::convertForField(int f, Cell value, std::string& scratch) const {
    const FieldDef& fd = m_schema.fields[size_t(f)];
    if (value.isNull()) return value;
    switch (fd.type) {
    case FieldType::Text:
        switch (value.kind()) {
        case Cell::Kind::Text:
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
            if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
                throw StoreError(store_text::outOfRange(value.realValue(), fd.title(), -9.2233720368547758e18,
                                                        9.2233720368547758e18));
            v = static_cast<int64_t>(r);
            break;
        }
        case Cell::Kind::Text: {
            const auto t = value.textValue();
            if (t.empty()) return Cell();
            if (!parseDecimalInt(trimSpaces(t), v))
                throw StoreError(store_text::invalidInteger(t, fd.title()));
            break;
        }
        default:
            break;
        }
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

void RecordTable::storeCell(size_t row, int f, Cell value) {
    Column& col = m_columns[size_t(f)];
    const FieldDef& fd = m_schema.fields[size_t(f)];
    const bool append = row == m_rows;
    if (fd.type == FieldType::Text) {
        const int64_t id = value.isNull() ? 0 : col.pool.intern(value.textValue());
        append ? col.ints.push_back(id) : col.ints.set(row, id);
    } else if (storesReal(fd.type)) {
        const double d = value.isNull() ? 0.0 : value.realValue();
        append ? col.reals.push_back(d) : void(col.reals.at(row) = d);
        col.nulls.set(row, value.isNull());
    } else {
        const int64_t v = value.isNull() ? 0 : value.intValue();
        append ? col.ints.push_back(v) : col.ints.set(row, v);
        col.nulls.set(row, value.isNull());
    }
}

int64_t RecordTable::textAsInt(RowId row, int f) const {
    int64_t v = 0;
    parseDecimalInt(textAt(row, f), v);
    return v;
}

double RecordTable::textAsReal(RowId row, int f) const {
    return std::strtod(std::string(textAt(row, f)).c_str(), nullptr);
}

std::string_view RecordTable::textAt(RowId row, int f) const {
    const Column& col = m_columns[size_t(f)];
    if (m_schema.fields[size_t(f)].type != FieldType::Text) return {};
    return col.pool.text(uint32_t(col.ints.get(row)));
}

Cell RecordTable::cellAt(RowId row, int f) const {
    if (isNullAt(row, f)) return Cell();
    const FieldType t = m_schema.fields[size_t(f)].type;
    if (t == FieldType::Text) return Cell::text(textAt(row, f));
    if (storesReal(t)) return Cell::real(realAt(row, f));
    if (t == FieldType::Bool) return Cell::boolean(intAt(row, f) != 0);
    return Cell::integer(intAt(row, f));
}

std::string RecordTable::displayText(RowId row, int f) const {
    if (const auto& hook = m_displayHooks[size_t(f)]) return hook(*this, row, f);
    return plainText(cellAt(row, f));
}

void RecordTable::setDisplayHook(int f, DisplayHook hook) {
    m_displayHooks[size_t(f)] = std::move(hook);
}

// --- rows ---------------------------------------------------------------------------------------

void RecordTable::appendRow(std::span<const Cell> values) {
    requireOpen();
    if (m_state != EditState::Browse) cancelRow();
    const bool checksUnique = m_upkeep && std::any_of(m_schema.indexes.begin(), m_schema.indexes.end(),
                                                      [](auto& i) { return i.unique; });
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
        for (size_t f = 0; f < n; ++f)
            storeCell(m_rows, int(f), cells[f]);
        ++m_rows;
        if (m_orderKind != OrderKind::Natural) m_orderValid = false;
        notifyReset();
        return;
    }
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
    for (auto& col : m_columns) {
        col.ints.clear();
        col.reals.clear();
        col.nulls.clear();
        col.pool.clear();
    }
    m_rows = 0;
    m_state = EditState::Browse;
    m_orderRows.clear();
    m_orderValid = false;
    m_current = kNoRow;
    m_position = 0;
    m_positionStale = false;
    m_eof = m_bof = true;
    notifyReset();
}

void RecordTable::removeRowsIf(const std::function<bool(const RecordTable&, RowId)>& pick) {
    if (m_state != EditState::Browse) cancelRow();
    std::vector<bool> keep(m_rows, true);
    bool any = false;
    for (RowId r = 0; r < m_rows; ++r)
        if (pick(*this, r)) {
            keep[r] = false;
            any = true;
        }
    if (!any) return;
    const RowId current = m_current;
    compactRows(keep);
    m_current = kNoRow;
    if (m_open) {
        // The current row stays current when it was kept.
        if (current != kNoRow && keep[current]) {
            const auto kept = RowId(std::count(keep.begin(), keep.begin() + current, true));
            if (!moveToRow(kept)) moveFirst();
        } else {
            moveFirst();
        }
    }
    notifyReset();
}

void RecordTable::compactRows(const std::vector<bool>& keep) {
    for (size_t f = 0; f < m_columns.size(); ++f) {
        Column& col = m_columns[f];
        if (storesReal(m_schema.fields[f].type)) {
            detail::ChunkedVector<double> reals;
            detail::NullMask nulls;
            size_t out = 0;
            for (size_t i = 0; i < m_rows; ++i) {
                if (!keep[i]) continue;
                reals.push_back(col.reals[i]);
                nulls.set(out++, col.nulls.test(i));
            }
            col.reals = std::move(reals);
            col.nulls = std::move(nulls);
        } else {
            if (col.nulls.any()) {
                detail::NullMask nulls;
                size_t out = 0;
                for (size_t i = 0; i < m_rows; ++i)
                    if (keep[i]) nulls.set(out++, col.nulls.test(i));
                col.nulls = std::move(nulls);
            }
            col.ints.compact(keep);
        }
    }
    m_rows = static_cast<size_t>(std::count(keep.begin(), keep.end(), true));
    m_orderValid = false;
}

// --- batches ----------------------------------------------------------------------------------

RowBatch::RowBatch(RecordTable& table, size_t capacity)
    : m_table(table), m_capacity(capacity ? capacity : 1), m_ints(table.m_columns.size()),
      m_reals(table.m_columns.size()), m_nulls(table.m_columns.size()) {
    table.requireOpen();
    for (size_t f = 0; f < m_ints.size(); ++f) {
        if (storesReal(table.m_schema.fields[f].type))
            m_reals[f].assign(m_capacity, 0.0);
        else
            m_ints[f].assign(m_capacity, 0);
        m_nulls[f].assign(m_capacity, 1);
    }
}

void RowBatch::clearRowState() {
    for (size_t f = 0; f < m_nulls.size(); ++f) {
        std::fill_n(m_nulls[f].begin(), m_count, uint8_t(1));
        if (!m_ints[f].empty()) std::fill_n(m_ints[f].begin(), m_count, int64_t(0));
        if (!m_reals[f].empty()) std::fill_n(m_reals[f].begin(), m_count, 0.0);
    }
}

void RowBatch::flush() {
    if (m_count == 0) return;
    RecordTable& t = m_table;
    const size_t base = t.m_rows;
    for (size_t f = 0; f < t.m_columns.size(); ++f) {
        auto& col = t.m_columns[f];
        const FieldType type = t.m_schema.fields[f].type;
        const uint8_t* nulls = m_nulls[f].data();
        if (storesReal(type)) {
            col.reals.append(m_reals[f].data(), m_count); // empty rows hold 0
        } else {
            col.ints.append(m_ints[f].data(), m_count);
        }
        if (type != FieldType::Text)
            for (size_t i = 0; i < m_count; ++i)
                if (nulls[i]) col.nulls.set(base + i, true);
    }
    t.m_rows += m_count;
    if (t.m_orderKind != RecordTable::OrderKind::Natural) t.m_orderValid = false;
    clearRowState();
    m_count = 0;
    t.notifyReset();
}

// --- editing ------------------------------------------------------------------------------------

void RecordTable::editRow() {
    requireOpen();
    if (m_state != EditState::Browse) return;
    if (m_current == kNoRow) {
        insertRow();
        return;
    }
    for (int f = 0; f < fieldCount(); ++f) {
        Cell c = cellAt(m_current, f);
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
    std::fill(m_buffer.begin(), m_buffer.end(), Cell());
    m_state = EditState::Insert;
}

void RecordTable::setField(int f, Cell value) {
    if (m_state == EditState::Browse) throw StoreError(kNotEditing);
    std::string& scratch = m_bufferTexts[size_t(f)];
    Cell c = convertForField(f, value, scratch);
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

void RecordTable::checkUnique(RowId except) const {
    if (!m_upkeep) return;
    for (const IndexDef& index : m_schema.indexes) {
        if (!index.unique) continue;
        for (RowId r = 0; r < m_rows; ++r) {
            if (r == except) continue;
            bool same = true;
            for (int f : index.fields)
                if (compareCellToRow(m_buffer[size_t(f)], r, f) != 0) {
                    same = false;
                    break;
                }
            if (same) throw StoreError(store_text::kDuplicate);
        }
    }
}

void RecordTable::commitBuffer(RowId target) {
    if (target == kNoRow) {
        for (int f = 0; f < fieldCount(); ++f)
            storeCell(m_rows, f, m_schema.fields[size_t(f)].calculated ? Cell() : m_buffer[size_t(f)]);
        target = static_cast<RowId>(m_rows++);
    } else {
        for (int f = 0; f < fieldCount(); ++f)
            if (!m_schema.fields[size_t(f)].calculated) storeCell(target, f, m_buffer[size_t(f)]);
    }
    m_state = EditState::Browse;
    m_orderValid = false;
    m_current = target;
    // Finding the row in the current order would sort the table after every post; that waits until
    // a walk needs the position.
    if (m_orderKind == OrderKind::Natural)
        m_position = target;
    else
        m_positionStale = true;
    notifyReset();
}

void RecordTable::postRow() {
    requireOpen();
    if (m_state == EditState::Browse) return;
    const RowId target = m_state == EditState::Edit ? m_current : kNoRow;
    if (m_beforeStore) m_beforeStore(*this);
    checkRequired();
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
    syncPosition();
    const size_t position = m_position;
    std::vector<bool> keep(m_rows, true);
    keep[m_current] = false;
    compactRows(keep);
    // The row that followed the deleted one becomes current, or the new last row.
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    m_current = kNoRow;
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
    ++table.m_bulkDepth;
    table.suspendDisplay();
}

size_t RecordTable::BulkLoad::finish() {
    RecordTable* t = std::exchange(m_table, nullptr);
    if (!t) return 0;
    size_t removed = 0;
    if (--t->m_bulkDepth == 0) {
        if (t->m_state != EditState::Browse) t->cancelRow();
        if (t->m_settle) t->m_settle(*t);
        removed = t->removeDuplicateKeys();
    }
    t->resumeDisplay();
    return removed;
}

void RecordTable::setStoredValue(RowId row, int f, Cell value) {
    std::string scratch;
    storeCell(row, f, convertForField(f, value, scratch));
    m_orderValid = false;
    if (m_orderKind != OrderKind::Natural) m_positionStale = true;
    notifyReset();
}

size_t RecordTable::removeDuplicateKeys() {
    if (!m_upkeep || m_rows < 2) return 0;
    std::vector<bool> keep(m_rows, true);
    size_t removed = 0;
    for (const IndexDef& index : m_schema.indexes) {
        if (!index.unique) continue;
        // Equal keys side by side, each run in storing order: all but the first of a run go.
        std::vector<RowId> rows(m_rows);
        std::iota(rows.begin(), rows.end(), RowId(0));
        std::sort(rows.begin(), rows.end(), [&](RowId a, RowId b) {
            const int c = compareRows(a, b, index.fields);
            return c != 0 ? c < 0 : a < b;
        });
        for (size_t i = 1; i < rows.size(); ++i)
            if (compareRows(rows[i - 1], rows[i], index.fields) == 0 && keep[rows[i]]) {
                keep[rows[i]] = false;
                ++removed;
            }
    }
    if (removed == 0) return 0;
    compactRows(keep);
    m_current = kNoRow;
    m_positionStale = false;
    if (m_open) moveFirst();
    notifyReset();
    return removed;
}

// --- order --------------------------------------------------------------------------------------

int RecordTable::compareCellToRow(const Cell& key, RowId row, int f) const {
    const bool rowNull = isNullAt(row, f);
    if (key.isNull() || rowNull) return key.isNull() == rowNull ? 0 : (key.isNull() ? -1 : 1);
    const FieldType t = m_schema.fields[size_t(f)].type;
    if (t == FieldType::Text) {
        std::string_view k = key.kind() == Cell::Kind::Text ? key.textValue() : std::string_view();
        return compareFolded(k, textAt(row, f));
    }
    if (storesReal(t)) {
        const double k = key.kind() == Cell::Kind::Real ? key.realValue() : double(key.intValue());
        return threeWay(k, realAt(row, f));
    }
    const int64_t k =
        key.kind() == Cell::Kind::Real ? int64_t(std::nearbyint(key.realValue())) : key.intValue();
    return threeWay(k, intAt(row, f));
}

int RecordTable::compareRows(RowId a, RowId b, std::span<const int> fields) const {
    for (int f : fields) {
        const int c = compareCellToRow(cellAt(a, f), b, f);
        if (c != 0) return c;
    }
    return 0;
}

namespace {

/// An unsigned image of a key that orders like the key itself.
inline uint64_t orderedBits(int64_t key) {
    return static_cast<uint64_t>(key) ^ (uint64_t(1) << 63);
}
inline uint64_t orderedBits(double key) {
    uint64_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t(1) << 63);
}
inline uint64_t orderedBits(uint32_t key) {
    return key;
}

/// Sorts rows by keys that differ in at most 32 bits: each row becomes one word holding its key
/// (less the smallest) above its row id, and the words are sorted byte by byte on the key part
/// only, least significant first. Every pass is stable and the words start in row order, so
/// rows with equal keys keep their append order.
void radixSortRows(std::vector<RowId>& rows, const std::vector<uint64_t>& keys, uint64_t low, int keyBytes) {
    const size_t n = keys.size();
    std::vector<uint64_t> words(n);
    for (size_t r = 0; r < n; ++r)
        words[r] = ((keys[r] - low) << 32) | r;
    std::vector<uint64_t> scratch(n);
    std::vector<size_t> counts(size_t(keyBytes) * 256, 0);
    for (uint64_t w : words)
        for (int b = 0; b < keyBytes; ++b)
            ++counts[size_t(b) * 256 + ((w >> (32 + 8 * b)) & 0xff)];
    for (int b = 0; b < keyBytes; ++b) {
        size_t* count = &counts[size_t(b) * 256];
        if (count[(words[0] >> (32 + 8 * b)) & 0xff] == n) continue; // the same byte everywhere
        size_t sum = 0;
        for (int d = 0; d < 256; ++d)
            sum += std::exchange(count[d], sum);
        for (uint64_t w : words)
            scratch[count[(w >> (32 + 8 * b)) & 0xff]++] = w;
        words.swap(scratch);
    }
    for (size_t i = 0; i < n; ++i)
        rows[i] = static_cast<RowId>(words[i] & 0xffffffffu);
}

} // namespace

void RecordTable::sortOneField(int f, bool descending) const {
    // Empty values come first (last when descending); ties keep append order. A column already
    // in order (the traffic table by time, as the logs write it) is recognised in one pass and
    // needs no sort; one in the opposite order is reversed. Otherwise keys that differ in at most
    // 32 bits (sizes, ports, addresses, ranks of texts) are radix-sorted, wider ones compared.
    const FieldType t = m_schema.fields[size_t(f)].type;
    // Sorts m_orderRows (append order on entry) by the key of each row.
    auto sortBy = [&](auto keyOf) {
        const auto before = [&](RowId a, RowId b) {
            return descending ? keyOf(b) < keyOf(a) : keyOf(a) < keyOf(b);
        };
        // One pass, each key read once: in order already, or in the opposite order?
        bool ordered = true;
        bool reversed = true;
        if (m_rows > 0) {
            auto previous = keyOf(0);
            for (RowId r = 1; r < m_rows && (ordered || reversed); ++r) {
                const auto key = keyOf(r);
                if (key < previous) (descending ? reversed : ordered) = false;
                if (previous < key) (descending ? ordered : reversed) = false;
                previous = key;
            }
        }
        if (ordered) return;
        if (reversed) {
            // Reverse, then put each run of equal keys back into append order.
            std::reverse(m_orderRows.begin(), m_orderRows.end());
            for (size_t i = 0; i < m_orderRows.size();) {
                size_t j = i + 1;
                while (j < m_orderRows.size() && !before(m_orderRows[i], m_orderRows[j]))
                    ++j;
                std::reverse(m_orderRows.begin() + std::ptrdiff_t(i),
                             m_orderRows.begin() + std::ptrdiff_t(j));
                i = j;
            }
            return;
        }
        std::vector<uint64_t> keys(m_rows);
        uint64_t low = UINT64_MAX;
        uint64_t high = 0;
        for (RowId r = 0; r < m_rows; ++r) {
            const uint64_t k = descending ? ~orderedBits(keyOf(r)) : orderedBits(keyOf(r));
            keys[r] = k;
            low = std::min(low, k);
            high = std::max(high, k);
        }
        const uint64_t span = high - low;
        if (span <= 0xffffffffu) {
            int bytes = 0;
            for (uint64_t s = span; s != 0; s >>= 8)
                ++bytes;
            radixSortRows(m_orderRows, keys, low, bytes);
            return;
        }
        std::sort(m_orderRows.begin(), m_orderRows.end(), [&](RowId a, RowId b) {
            if (keys[a] != keys[b]) return keys[a] < keys[b];
            return a < b;
        });
    };
    if (storesReal(t)) {
        sortBy([&](RowId r) {
            return isNullAt(r, f) ? -std::numeric_limits<double>::infinity() : realAt(r, f);
        });
    } else if (t == FieldType::Text) {
        // Texts sort by the rank of their interned value among all values, without letter case.
        const auto& pool = m_columns[size_t(f)].pool;
        std::vector<uint32_t> ids(pool.size());
        std::iota(ids.begin(), ids.end(), 0u);
        std::stable_sort(ids.begin() + 1, ids.end(), [&](uint32_t x, uint32_t y) {
            return compareFolded(pool.text(x), pool.text(y)) < 0;
        });
        std::vector<uint32_t> ranks(pool.size(), 0);
        uint32_t rank = 0;
        for (size_t i = 1; i < ids.size(); ++i) {
            if (i > 1 && compareFolded(pool.text(ids[i - 1]), pool.text(ids[i])) != 0) ++rank;
            ranks[ids[i]] = rank + 1;
        }
        const auto& column = m_columns[size_t(f)].ints;
        sortBy([&](RowId r) { return ranks[size_t(column.get(r))]; });
    } else {
        // An empty value takes the lowest key; a stored INT64_MIN sorts with the empty values.
        sortBy([&](RowId r) { return isNullAt(r, f) ? INT64_MIN : intAt(r, f); });
    }
}

const std::vector<RowId>& RecordTable::order() const {
    if (m_orderValid || m_orderKind == OrderKind::Natural) return m_orderRows;
    m_orderRows.resize(m_rows);
    std::iota(m_orderRows.begin(), m_orderRows.end(), RowId(0));
    std::vector<int> fields;
    bool descending = false;
    if (m_orderKind == OrderKind::Index) {
        fields = m_schema.indexes[size_t(m_orderIndex)].fields;
    } else {
        fields = {m_sortField};
        descending = m_sortDescending;
    }
    if (fields.size() == 1) {
        sortOneField(fields[0], descending);
    } else {
        std::stable_sort(m_orderRows.begin(), m_orderRows.end(), [&](RowId a, RowId b) {
            const int c = compareRows(a, b, fields);
            return descending ? c > 0 : c < 0;
        });
    }
    m_orderValid = true;
    return m_orderRows;
}

RowId RecordTable::rowAtPosition(size_t pos) const {
    return m_orderKind == OrderKind::Natural ? static_cast<RowId>(pos) : order()[pos];
}

void RecordTable::rangeBounds(size_t& lo, size_t& hi) const {
    lo = 0;
    hi = m_rows;
    if (!m_rangeOn || m_orderKind != OrderKind::Index) return;
    const auto& rows = order();
    const auto& fields = m_schema.indexes[size_t(m_orderIndex)].fields;
    auto compareKeys = [&](const std::vector<Cell>& keys, RowId row) {
        for (size_t i = 0; i < keys.size() && i < fields.size(); ++i) {
            const int c = compareCellToRow(keys[i], row, fields[i]);
            if (c != 0) return c;
        }
        return 0;
    };
    lo = size_t(std::partition_point(rows.begin(), rows.end(),
                                     [&](RowId r) { return compareKeys(m_rangeLow, r) > 0; }) -
                rows.begin());
    hi = size_t(std::partition_point(rows.begin(), rows.end(),
                                     [&](RowId r) { return compareKeys(m_rangeHigh, r) >= 0; }) -
                rows.begin());
    if (hi < lo) hi = lo;
}

bool RecordTable::accepts(RowId row) const {
    return !m_filterOn || !m_filter || m_filter(*this, row);
}

void RecordTable::invalidateOrders() {
    m_orderValid = false;
}

void RecordTable::syncPosition() {
    // Rows appended or posted since the order was last built leave it to be rebuilt; the current
    // row is then found again.
    if (m_positionStale || (m_orderKind != OrderKind::Natural && !m_orderValid)) positionAfterOrderChange();
}

void RecordTable::positionAfterOrderChange() {
    m_positionStale = false;
    if (m_current == kNoRow || m_current >= m_rows) {
        m_current = kNoRow;
        return;
    }
    if (m_orderKind == OrderKind::Natural) {
        m_position = m_current;
        return;
    }
    const auto& rows = order();
    m_position = size_t(std::find(rows.begin(), rows.end(), m_current) - rows.begin());
}

void RecordTable::useIndex(std::string_view name) {
    const int index = m_schema.indexByName(name);
    if (index < 0) return;
    if (m_orderKind == OrderKind::Index && m_orderIndex == index) return;
    m_orderKind = OrderKind::Index;
    m_orderIndex = index;
    m_orderValid = false;
    positionAfterOrderChange();
    notifyReset();
}

void RecordTable::sortByField(int f, bool descending) {
    m_orderKind = OrderKind::Sort;
    m_sortField = f;
    m_sortDescending = descending;
    m_orderValid = false;
    positionAfterOrderChange();
    notifyReset();
}

void RecordTable::rebuildIndexes() {
    m_orderValid = false;
    positionAfterOrderChange();
}

void RecordTable::setKeyRange(std::span<const Cell> low, std::span<const Cell> high) {
    m_rangeTexts.assign(low.size() + high.size(), std::string());
    auto keep = [&](std::span<const Cell> in, std::vector<Cell>& out, size_t textBase) {
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            Cell c = in[i];
            if (c.kind() == Cell::Kind::Text) {
                m_rangeTexts[textBase + i].assign(c.textValue());
                c = Cell::text(m_rangeTexts[textBase + i]);
            }
            out.push_back(c);
        }
    };
    keep(low, m_rangeLow, 0);
    keep(high, m_rangeHigh, low.size());
    m_rangeOn = true;
    if (m_open) moveFirst();
    notifyReset();
}

void RecordTable::clearKeyRange() {
    if (!m_rangeOn) return;
    m_rangeOn = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
    if (m_open) moveFirst();
    notifyReset();
}

void RecordTable::setRowFilter(bool on) {
    if (m_filterOn == on) return;
    m_filterOn = on;
    if (m_open) moveFirst();
    notifyReset();
}

void RecordTable::refreshView() {
    if (m_open && m_current != kNoRow && !accepts(m_current)) moveFirst();
    notifyReset();
}

bool RecordTable::seekKey(std::span<const Cell> keys) {
    requireOpen();
    if (m_orderKind != OrderKind::Index || keys.empty()) return false;
    const auto& fields = m_schema.indexes[size_t(m_orderIndex)].fields;
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    const auto& rows = order();
    auto compareKeys = [&](RowId row) {
        for (size_t i = 0; i < keys.size() && i < fields.size(); ++i) {
            std::string scratch;
            const int c = compareCellToRow(convertForField(fields[i], keys[i], scratch), row, fields[i]);
            if (c != 0) return c;
        }
        return 0;
    };
    size_t pos = size_t(std::partition_point(rows.begin() + long(lo), rows.begin() + long(hi),
                                             [&](RowId r) { return compareKeys(r) > 0; }) -
                        rows.begin());
    for (; pos < hi && compareKeys(rows[pos]) == 0; ++pos) {
        if (accepts(rows[pos])) {
            setCurrentPosition(pos, false, false);
            return true;
        }
    }
    return false;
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
    if (m_current == kNoRow) {
        m_eof = true;
        return;
    }
    syncPosition();
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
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
    if (row >= m_rows || !accepts(row)) return false;
    size_t pos = row;
    if (m_orderKind != OrderKind::Natural) {
        const auto& rows = order();
        pos = size_t(std::find(rows.begin(), rows.end(), row) - rows.begin());
    }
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
    if (!m_filterOn || !m_filter) return hi - lo;
    size_t n = 0;
    for (size_t pos = lo; pos < hi; ++pos)
        n += accepts(rowAtPosition(pos));
    return n;
}

std::vector<RowId> RecordTable::visibleRows() const {
    std::vector<RowId> rows;
    if (!m_open) return rows;
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    rows.reserve(hi - lo);
    for (size_t pos = lo; pos < hi; ++pos) {
        const RowId r = rowAtPosition(pos);
        if (accepts(r)) rows.push_back(r);
    }
    return rows;
}

std::optional<RecordTable::PositionRange> RecordTable::unfilteredPositions() const {
    if (!m_open) return PositionRange{};
    if (m_filterOn && m_filter) return std::nullopt;
    size_t lo = 0, hi = 0;
    rangeBounds(lo, hi);
    return PositionRange{lo, hi - lo};
}

// --- current-row fields -------------------------------------------------------------------------

Cell RecordTable::cell(int f) const {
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
        return static_cast<int64_t>(c.realValue());
    case Cell::Kind::Text: {
        int64_t v = 0;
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
        return std::strtod(std::string(c.textValue()).c_str(), nullptr);
    default:
        return 0;
    }
}

bool RecordTable::asBool(int f) const {
    const Cell c = cell(f);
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
    size_t n = m_orderRows.capacity() * sizeof(RowId);
    for (const auto& col : m_columns)
        n += col.ints.memoryBytes() + col.reals.memoryBytes() + col.nulls.memoryBytes();
    return n;
}

} // namespace vdx
