#pragma once

#include "options/table_editor.h"

#include <QAbstractTableModel>
#include <QColor>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vdx {

/// Chosen fields of a table for a grid that edits them: one row per visible row, and while a new
/// row is being added one more row at the end for it. The row being edited shows the values
/// typed so far; a typed text reaches the table through the table's editor, by the field's entry
/// rule.
class EditableTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    EditableTableModel(TableEditor& editor, std::vector<int> fields, QObject* parent = nullptr);

    using Entry = std::function<TableEditor::Failure(TableEditor& editor, int field, const QString& text)>;
    /// Lets the user type into a field; without an entry of its own the text is stored as typed.
    void setEditable(int field, Entry entry = {});
    /// The text of a value of the row being edited, and the text a cell editor starts from. They
    /// default to the value's plain text (a stored row's editor starts from its display text).
    using ValueText = std::function<std::string(int field, const Cell& value)>;
    void setValueText(ValueText text) { m_valueText = std::move(text); }
    void setEditText(ValueText text) { m_editText = std::move(text); }
    /// The font colour of a stored row's cell, when it has one of its own.
    using CellColour = std::function<std::optional<QColor>(RowId row, int field)>;
    void setCellColour(CellColour colour) { m_cellColour = std::move(colour); }
    /// The font colour of every other cell; none for the style's own.
    void setTextColour(std::optional<QColor> colour);
    /// Draws every cell again (their texts depend on something besides the table).
    void redraw();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    TableEditor& editor() const { return m_editor; }
    int fieldAt(int column) const { return m_fields[size_t(column)]; }
    /// The stored row of a grid row; kNoRow for the row being added.
    RowId rowIdAt(int row) const;
    /// The grid row of the table's current row (the new row while one is added), or -1.
    int currentGridRow() const;

signals:
    /// The rows were read again: the table changed, or its current row moved.
    void currentMoved();
    /// A typed value was refused; the text says why.
    void entryRefused(const QString& message);

private:
    void reload();
    bool isEditedRow(int row) const;

    TableEditor& m_editor;
    std::vector<int> m_fields;
    std::vector<RowId> m_rows;
    bool m_newRow = false;
    std::vector<std::pair<int, Entry>> m_editable;
    ValueText m_valueText;
    ValueText m_editText;
    CellColour m_cellColour;
    std::optional<QColor> m_textColour;
};

} // namespace vdx
