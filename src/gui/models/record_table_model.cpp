/*
 * Shows chosen fields of a RecordTable in a Qt grid and keeps up with it as its observer: a table
 * reset reads the rows again inside a model reset, a current-row change becomes currentMoved, and
 * the table's going away empties the model. readRows chooses between two row layouts. When the
 * table reports unfiltered positions, grid rows map straight onto a range of table positions;
 * otherwise the visible row ids are copied into m_rows. rowIdAt, rowOf and data all work through
 * whichever layout readRows chose.
 */
#include "record_table_model.h"

#include <algorithm>

namespace vdx {

RecordTableModel::RecordTableModel(RecordTable& table, std::vector<int> fields, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_fields(std::move(fields)) {
    // The model observes the table before reading it, so no reset that comes after construction is
    // missed.
    observe(m_table);
    readRows();
}

void RecordTableModel::readRows() {
    m_rows.clear();
    // Frees the copied list's memory, which matters when the table switches from filtered to
    // direct rows.
    m_rows.shrink_to_fit();
    const auto positions = m_table.unfilteredPositions();
    m_direct = positions.has_value();
    // In direct mode grid row i is table position m_first + i; for example, first 10 and count 50
    // make grid row 3 position 13.
    if (m_direct) {
        m_first = positions->first;
        m_count = positions->count;
    } else {
        m_rows = m_table.visibleRows();
        m_count = m_rows.size();
    }
}

void RecordTableModel::reload() {
    // After tableGone there is no table to read, so the rows stay empty.
    if (!observedTable()) return;
    beginResetModel();
    readRows();
    endResetModel();
}

void RecordTableModel::tableGone() {
    // The table goes with its owner, whose views are going too: nobody is told, the model just
    // has nothing left to show.
    m_rows.clear();
    // Clearing m_direct and m_count makes rowCount 0 and stops rowIdAt from reaching the table.
    m_direct = false;
    m_count = 0;
}

int RecordTableModel::columnOf(int field) const {
    const auto it = std::find(m_fields.begin(), m_fields.end(), field);
    return it == m_fields.end() ? -1 : int(it - m_fields.begin());
}

int RecordTableModel::rowOf(RowId row) const {
    if (m_direct) {
        // Direct mode keeps no list, so the lookup asks the table for each position in turn, with
        // a cost that grows with the row count.
        for (size_t i = 0; i < m_count; ++i)
            if (m_table.rowAt(m_first + i) == row) return int(i);
        return -1;
    }
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_count);
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_count || !observedTable()) return {};
    // While the table is being rebuilt (a run in progress) the grid may still paint: it shows
    // nothing until the reset that follows the rebuild. A table whose display is suspended but
    // that has not changed shows as it is.
    if (m_table.displayStale() || !m_table.isOpen()) return {};
    // Guards the position before rowAt is called, for a table that has shrunk since the last
    // reset.
    if (m_direct && m_first + size_t(index.row()) >= m_table.storedRows()) return {};
    const RowId row = rowIdAt(index.row());
    if (row >= m_table.storedRows()) return {};
    const int f = m_fields[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(m_table.displayText(row, f));
    case Qt::TextAlignmentRole: {
        const FieldDef& fd = m_table.field(f);
        // An explicit left alignment wins even for non-text fields; right alignment or a non-text
        // type goes right, and anything else goes left.
        if (fd.align == Align::Left) return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (fd.align == Align::Right || fd.type != FieldType::Text)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case RawValueRole: {
        // RawValueRole gives the typed value, so sorting compares numbers as numbers; a null cell
        // gives an invalid QVariant.
        const Cell c = m_table.cellAt(row, f);
        switch (c.kind()) {
        case Cell::Kind::Int:
            return QVariant::fromValue<qlonglong>(c.intValue());
        case Cell::Kind::Real:
            return c.realValue();
        case Cell::Kind::Bool:
            return c.boolValue();
        case Cell::Kind::Text:
            return QString::fromUtf8(c.textValue().data(), qsizetype(c.textValue().size()));
        case Cell::Kind::Null:
            return {};
        }
        // Reached only for a kind the switch does not list.
        return {};
    }
    case Qt::ForegroundRole:
        if (m_colour)
            if (auto c = m_colour(row, f)) return *c;
        return {};
    case RowIdRole:
        // RowIdRole carries the stored row id so a view can go from a grid row back to the table
        // row.
        return QVariant::fromValue<uint>(row);
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // After the table has gone no header text is read.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || size_t(section) >= m_fields.size() ||
        !observedTable())
        return {};
    return QString::fromStdString(m_table.field(m_fields[size_t(section)]).title());
}

} // namespace vdx
