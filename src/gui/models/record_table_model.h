#pragma once

#include "tables/record_table.h"

#include <QAbstractTableModel>
#include <QColor>

#include <functional>
#include <optional>
#include <vector>

namespace vdx {

/// Shows chosen fields of a record table: one row per visible row, the display texts of the
/// table's fields as cells. RawValueRole gives the stored value for sorting and export. The model
/// observes its table for as long as both exist: whichever goes first, the other is left alone
/// (a model whose table has gone shows no rows).
class RecordTableModel : public QAbstractTableModel, private TableObserver {
    Q_OBJECT
public:
    enum Role { RawValueRole = Qt::UserRole + 1, RowIdRole };

    RecordTableModel(RecordTable& table, std::vector<int> fields, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The text colour of a cell, when it has one of its own (rule colours, sum colours).
    using CellColour = std::function<std::optional<QColor>(RowId row, int field)>;
    void setCellColour(CellColour colour) { m_colour = std::move(colour); }

    RecordTable& table() const { return m_table; }
    int fieldAt(int column) const { return m_fields[size_t(column)]; }
    /// The column showing a field, or -1.
    int columnOf(int field) const;
    RowId rowIdAt(int row) const {
        return m_direct ? m_table.rowAt(m_first + size_t(row)) : m_rows[size_t(row)];
    }
    /// The grid row showing a stored row, or -1.
    int rowOf(RowId row) const;
    /// Reads the table's visible rows again.
    void reload();

signals:
    /// The table's current row moved (navigation by code or by another view).
    void currentMoved();

private:
    void tableReset() override { reload(); }
    void tableGone() override;
    void readRows();
    void currentRowChanged() override { emit currentMoved(); }

    RecordTable& m_table;
    std::vector<int> m_fields;
    // Without a row filter the grid rows are the table's own positions and nothing is copied;
    // with one, the visible rows are listed once per reset.
    bool m_direct = false;
    size_t m_first = 0;
    size_t m_count = 0;
    std::vector<RowId> m_rows;
    CellColour m_colour;
};

} // namespace vdx
