/*
 * Shows a TableEditor's table in a Qt grid and sends typed cells back through the editor. Whenever
 * the editor signals a change, reload reads the visible row ids again, and while a row is being
 * inserted into an open table it adds one grid row at the end. data takes the edited row's values
 * from the editor's pending cells and other rows' values from the stored rows, with optional
 * callbacks for texts and colours. setData first makes the target row current when it is not the
 * edited one, then applies the field's entry rule, and reports any refusal through entryRefused.
 */
#include "editable_table_model.h"

#include <algorithm>

namespace vdx {
namespace {

QString qt(const std::string& text) {
    // Passes the length explicitly, so the conversion does not rely on a terminating null and
    // keeps every byte of the string.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

EditableTableModel::EditableTableModel(TableEditor& editor, std::vector<int> fields, QObject* parent)
    : QAbstractTableModel(parent), m_editor(editor), m_fields(std::move(fields)) {
    // Connected before the first reload, so every later change of the editor resets the model; the
    // reload below fills the rows the grid starts with.
    connect(&m_editor, &TableEditor::changed, this, &EditableTableModel::reload);
    reload();
}

void EditableTableModel::setEditable(int field, Entry entry) {
    // Entries are only appended. flags and setData look up the first entry for a field, so a
    // second call for the same field never replaces the first one's rule.
    m_editable.emplace_back(field, std::move(entry));
}

void EditableTableModel::setTextColour(std::optional<QColor> colour) {
    // An unchanged colour, including nullopt to nullopt, causes no repaint.
    if (m_textColour == colour) return;
    m_textColour = colour;
    redraw();
}

void EditableTableModel::redraw() {
    // With no rows, index(0, 0) would be invalid, so nothing is emitted; otherwise the range
    // covers every cell, the new row included.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void EditableTableModel::reload() {
    // Without a table the previous rows are kept and no reset happens.
    if (!m_editor.hasTable()) return;
    beginResetModel();
    const RecordTable& t = m_editor.table();
    m_rows = t.visibleRows();
    // The extra grid row exists only while the table is open and the editor is inserting.
    m_newRow = t.isOpen() && m_editor.inserting();
    endResetModel();
    // Emitted after the reset has finished, so listeners calling currentGridRow see the new row
    // list.
    emit currentMoved();
}

int EditableTableModel::rowCount(const QModelIndex& parent) const {
    // For example, 5 visible rows while inserting give 6 grid rows, and the new row is grid row 5.
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_newRow ? 1 : 0);
}

int EditableTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fields.size());
}

RowId EditableTableModel::rowIdAt(int row) const {
    // Any index outside m_rows, including the new row's index m_rows.size(), gives kNoRow.
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : kNoRow;
}

int EditableTableModel::currentGridRow() const {
    // While inserting, the new last row is current whatever the table's current row is.
    if (m_newRow) return int(m_rows.size());
    const RowId current = m_editor.table().currentRow();
    const auto it = std::find(m_rows.begin(), m_rows.end(), current);
    // -1 when the table's current row is not among the visible rows.
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

bool EditableTableModel::isEditedRow(int row) const {
    if (m_newRow && row == int(m_rows.size())) return true;
    // A stored row counts as edited only during an edit that is not an insert, and only when it is
    // the table's current row.
    return m_editor.editing() && !m_editor.inserting() && rowIdAt(row) == m_editor.table().currentRow();
}

QVariant EditableTableModel::data(const QModelIndex& index, int role) const {
    // The row is checked against rowCount, so the new row passes here even though rowIdAt gives it
    // no stored row.
    if (!index.isValid() || index.row() >= rowCount() || !m_editor.hasTable()) return {};
    const RecordTable& t = m_editor.table();
    if (!t.isOpen()) return {};
    const int f = m_fields[size_t(index.column())];
    const bool edited = isEditedRow(index.row());
    const RowId row = rowIdAt(index.row());
    // A row id that is not below storedRows shows nothing unless it is the edited row, whose
    // values come from the editor instead.
    if (!edited && row >= t.storedRows()) return {};
    switch (role) {
    case Qt::DisplayRole:
        // The edited row shows the current row's pending cell t.cell(f), not its stored cell,
        // formatted by m_valueText when one is set.
        if (edited) return qt(m_valueText ? m_valueText(f, t.cell(f)) : plainText(t.cell(f)));
        return qt(t.displayText(row, f));
    case Qt::EditRole:
        // m_editText gets the pending cell for the edited row and the stored cell for any other
        // row.
        if (m_editText) return qt(m_editText(f, edited ? t.cell(f) : t.cellAt(row, f)));
        if (edited) return qt(plainText(t.cell(f)));
        return qt(t.displayText(row, f));
    case Qt::ForegroundRole:
        // A per-cell colour applies only to rows not being edited; every other cell falls back to
        // m_textColour, or to the style when that is empty.
        if (!edited && m_cellColour)
            if (auto c = m_cellColour(row, f)) return *c;
        if (m_textColour) return *m_textColour;
        return {};
    case Qt::TextAlignmentRole:
        // Non-text fields are right-aligned whatever their align is, and text fields only when
        // they ask for Align::Right.
        if (t.field(f).type != FieldType::Text || t.field(f).align == Align::Right)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant EditableTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A negative section becomes a huge size_t and is rejected by the same bound check.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || size_t(section) >= m_fields.size())
        return {};
    return qt(m_editor.table().field(m_fields[size_t(section)]).title());
}

Qt::ItemFlags EditableTableModel::flags(const QModelIndex& index) const {
    // The base flags are kept, and only columns whose field has an entry gain ItemIsEditable.
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid()) return f;
    const int field = m_fields[size_t(index.column())];
    if (std::any_of(m_editable.begin(), m_editable.end(),
                    [field](const auto& e) { return e.first == field; }))
        f |= Qt::ItemIsEditable;
    return f;
}

bool EditableTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only edits of valid rows of an existing table are accepted; other roles return false without
    // touching the editor.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() || !m_editor.hasTable())
        return false;
    const int field = m_fields[size_t(index.column())];
    const auto editable = std::find_if(m_editable.begin(), m_editable.end(),
                                       [field](const auto& e) { return e.first == field; });
    // Fields without an entry are refused silently, with no entryRefused.
    if (editable == m_editable.end()) return false;
    // A row that is not the one being edited becomes current first, storing the pending edit.
    if (!isEditedRow(index.row())) {
        const RowId row = rowIdAt(index.row());
        // A refused move stops the edit and keeps the pending values of the row being edited.
        if (auto failure = m_editor.moveTo(row)) {
            emit entryRefused(qt(*failure));
            return false;
        }
    }
    const QString text = value.toString();
    TableEditor::Failure failure;
    // A field's own entry interprets the text; without one the text is stored as a text cell.
    if (editable->second)
        failure = editable->second(m_editor, field, text);
    else
        failure = m_editor.setField(field, Cell::text(text.toStdString()));
    // A refusal is reported, and false leaves the cell editor's text unapplied.
    if (failure) {
        emit entryRefused(qt(*failure));
        return false;
    }
    return true;
}

} // namespace vdx
