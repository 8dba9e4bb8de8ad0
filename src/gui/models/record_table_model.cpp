#include "record_table_model.h"

#include <algorithm>

namespace vdx {

RecordTableModel::RecordTableModel(RecordTable& table, std::vector<int> fields, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_fields(std::move(fields)) {
    m_table.addObserver(this);
    m_rows = m_table.visibleRows();
}

RecordTableModel::~RecordTableModel() {
    m_table.removeObserver(this);
}

void RecordTableModel::reload() {
    beginResetModel();
    m_rows = m_table.visibleRows();
    endResetModel();
}

int RecordTableModel::rowOf(RowId row) const {
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_rows.size()) return {};
    const RowId row = m_rows[size_t(index.row())];
    const int f = m_fields[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(m_table.displayText(row, f));
    case Qt::TextAlignmentRole: {
        const FieldDef& fd = m_table.field(f);
        if (fd.align == Align::Left) return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (fd.align == Align::Right || fd.type != FieldType::Text)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case RawValueRole: {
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
        return {};
    }
    case Qt::ForegroundRole:
        if (m_colour)
            if (auto c = m_colour(row, f)) return *c;
        return {};
    case RowIdRole:
        return QVariant::fromValue<uint>(row);
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || size_t(section) >= m_fields.size())
        return {};
    return QString::fromStdString(m_table.field(m_fields[size_t(section)]).title());
}

} // namespace vdx
