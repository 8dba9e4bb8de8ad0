#pragma once

#include "data_grid.h"
#include "present/byte_count.h"
#include "report/view_filter.h"

#include <QColor>

namespace vdx {

struct SummaryTotals;

/// A per-address summary grid, "dbgSRC" over mSrc or "dbgDST" over mDst: address, "Принято",
/// "Послано", "Сумма", "Дн." and "# зап.", several rows selectable. Its current row and the
/// table's current row follow each other.
class SummaryGrid : public DataGrid {
    Q_OBJECT
public:
    SummaryGrid(RecordTable& table, AddressSide side, QWidget* parent = nullptr);

    AddressSide side() const { return m_side; }
    /// The text colours of the received and sent sums.
    void setSumColours(const QColor& received, const QColor& sent);
    /// Each column as wide as its widest text and its title (the sums by the largest sums of the
    /// build), and the day count moved to its place (0-based).
    void fitColumns(const SummaryTotals& totals, SizeUnit unit, int dayColumnPosition);
    /// Makes a stored row the current one and shows it; a selection of several rows stays.
    void showRow(RowId row);

signals:
    /// A double-click chose a row: the one under the pointer, or the current one when the
    /// double-click lands below the last row.
    void rowChosen(RowId row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void followTableRow();

    AddressSide m_side;
    QColor m_received;
    QColor m_sent;
};

} // namespace vdx
