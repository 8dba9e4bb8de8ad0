#pragma once

#include "tables/record_table.h"

#include <QStringList>
#include <QTableView>

#include <vector>

namespace vdx {

class RecordTableModel;

/// A read-only grid of chosen fields of a record table, over a model it owns: whole-row selection,
/// clickable titles, no row numbers. Columns are addressed by the field they show.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    DataGrid(RecordTable& table, std::vector<int> fields, const char* name, QWidget* parent = nullptr);

    RecordTableModel* recordModel() const { return m_model; }
    RecordTable& table() const;
    /// The column showing a field, or -1.
    int columnOf(int field) const;
    int fieldAt(int column) const;

    /// Width a cell needs to show a text whole in the grid's font: the text, the cell's margins
    /// and the grid line.
    int cellWidth(const QString& text) const;
    /// Width the title of a column needs, with or without the sort marker beside it.
    int titleWidth(int column, bool withMarker = false) const;
    /// Sets the column of a field as wide as the widest of the minimum, its title and the texts.
    void fitColumn(int field, int minimum, const QStringList& texts = {});
    /// The texts a column shows on up to `rows` rows at the top and as many at the bottom.
    QStringList sampleTexts(int field, int rows = 200) const;
    /// Shows the sort marker on the title of a field (pointing down for descending), or none for -1;
    /// the column widens when the title would not fit beside the marker.
    void showSortMarker(int field, bool descending);
    void setColumnOfFieldHidden(int field, bool hidden);

    /// The stored rows of the grid's selection, in the grid's order.
    std::vector<RowId> selectedRowIds() const;

signals:
    /// A column title was clicked.
    void titleClicked(int field);

private:
    RecordTableModel* m_model;
};

} // namespace vdx
