#pragma once

#include "report/chart_series.h"

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>

#include <cstdint>
#include <string>

namespace vdx {

/// The chart's points as a grid of four rows (start, received, sent, cost) and one column per
/// slot after the title column. Row 0 and column 0 are title cells. Nothing is copied: every
/// text is read from the series when the grid asks for it.
class DataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataTableModel(const ChartSeries& series, QObject* parent = nullptr);

    /// The text of a cell; empty outside the table.
    QString cellText(int column, int row) const;
    Qt::Alignment cellAlignment(int column, int row) const;
    static bool isTitle(const QModelIndex& index) { return index.row() == 0 || index.column() == 0; }

    void setCostUnit(int64_t byteUnit, std::string currency);
    /// Takes up the series' column count and repaints every cell.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const ChartSeries& m_series;
    int m_columns;
    int64_t m_byteUnit = kDefaultByteUnit;
    std::string m_currency;
};

/// The data table view `dgTable` that takes the chart's place on "Данные". The title column
/// stays in place while the values scroll under it.
class DataTableView : public QTableView {
    Q_OBJECT
public:
    explicit DataTableView(const ChartSeries& series, QWidget* parent = nullptr);

    DataTableModel* tableModel() const { return m_model; }
    /// The text shown in a cell.
    QString cellText(int column, int row) const { return m_model->cellText(column, row); }
    /// Columns including the title column.
    int tableColumns() const { return m_model->columnCount(); }

    /// Bytes of one megabyte and the currency of the current filter set, for the cost row.
    void setCostUnit(int64_t byteUnit, std::string currency);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

public slots:
    /// Re-reads the column count and repaints.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void fitSections();
    void placeTitleColumn();
    void hideValueColumnsOfTitles();

    DataTableModel* m_model;
    /// A view of the title column alone, laid over the left edge of this one.
    QTableView* m_titles;
};

} // namespace vdx
