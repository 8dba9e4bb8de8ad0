/*
 * A DataGrid over a summary table with six fields, named dbgSRC or dbgDST by side. The grid's
 * current row and the table's current row follow each other in both directions. A row change in
 * the view moves the table, and the model's currentMoved and modelReset signals move the view back
 * without touching the selection. Cell colours for the received and sent columns come from a
 * callback that reads m_received and m_sent; setSumColours sets these and repaints. fitColumns
 * sizes the columns after a build, and a left double-click emits rowChosen.
 */
#include "summary_grid.h"

#include "hints.h"
#include "models/record_table_model.h"
#include "present/field_text.h"
#include "qt_text.h"
#include "report/summary.h"
#include "tables/schemas.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace vdx {

namespace {

// Widths the columns never go below.
constexpr int kAddressWidth = 95;
constexpr int kDayWidth = 24;
constexpr int kCountWidth = 40;

} // namespace

SummaryGrid::SummaryGrid(RecordTable& table, AddressSide side, QWidget* parent)
    : DataGrid(table,
               {SumField::IP, SumField::SRecv, SumField::SSent, SumField::Summ, SumField::CountDay,
                SumField::Count},
               side == AddressSide::Source ? "dbgSRC" : "dbgDST", parent),
      m_side(side) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHint(this, QStringLiteral("Двойной клик для установки фильтра"));
    setColumnWidth(columnOf(SumField::IP), kAddressWidth);
    setColumnWidth(columnOf(SumField::Count), kCountWidth);
    // A default, invalid QColor means no override, so nullopt leaves the model's own colour in
    // place.
    recordModel()->setCellColour([this](RowId, int field) -> std::optional<QColor> {
        if (field == SumField::SRecv && m_received.isValid()) return m_received;
        if (field == SumField::SSent && m_sent.isValid()) return m_sent;
        return std::nullopt;
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Moving the table can emit currentMoved. followTableRow then finds the view
                // already on that row and stops, so the two do not loop.
                if (current.isValid()) this->table().moveToRow(recordModel()->rowIdAt(current.row()));
            });
    connect(recordModel(), &RecordTableModel::currentMoved, this, &SummaryGrid::followTableRow);
    connect(recordModel(), &QAbstractItemModel::modelReset, this, &SummaryGrid::followTableRow);
}

void SummaryGrid::setSumColours(const QColor& received, const QColor& sent) {
    m_received = received;
    m_sent = sent;
    viewport()->update();
}

void SummaryGrid::fitColumns(const SummaryTotals& totals, SizeUnit unit, int dayColumnPosition) {
    // The sums are as wide as the largest one, with a few pixels of air.
    const auto sum = [&](int field, double largest) {
        // Each sum column is sized to the width of its largest value, truncated to an integer and
        // printed in the current unit, plus 3 pixels.
        fitColumn(field, cellWidth(fromUtf8(sizeCellText(static_cast<int64_t>(largest), unit))) + 3);
    };
    sum(SumField::SRecv, totals.maxReceived);
    sum(SumField::SSent, totals.maxSent);
    sum(SumField::Summ, totals.maxSum);
    // Addresses as wide as the widest dotted one shown; a host name longer than that is cut.
    const int dotted = cellWidth(QStringLiteral("255.255.255.255"));
    int address = kAddressWidth;
    // Each sampled address widens the column, but at most to a dotted quad's width and never below
    // kAddressWidth. A host name wider than the dotted quad therefore gets only the dotted width.
    for (const QString& text : sampleTexts(SumField::IP, 500))
        address = std::max(address, std::min(dotted, cellWidth(text)));
    fitColumn(SumField::IP, address);
    fitColumn(SumField::Count, kCountWidth, sampleTexts(SumField::Count));
    fitColumn(SumField::CountDay, kDayWidth, sampleTexts(SumField::CountDay));

    QHeaderView* header = horizontalHeader();
    const int days = columnOf(SumField::CountDay);
    // The target position is clamped to a valid section index; with six columns, a stored 9
    // becomes 5.
    header->moveSection(header->visualIndex(days), std::clamp(dayColumnPosition, 0, header->count() - 1));
}

void SummaryGrid::showRow(RowId row) {
    const int r = recordModel()->rowOf(row);
    // A row that is not in the model is ignored.
    if (r < 0) return;
    // The column of the current index is kept, so the view does not jump sideways.
    const QModelIndex target = model()->index(r, currentIndex().isValid() ? currentIndex().column() : 0);
    // One selected row is only the current one; a selection of several rows feeds the report
    // and stays.
    const bool keepSelection = selectionModel()->selectedRows().size() > 1;
    selectionModel()->setCurrentIndex(target, keepSelection ? QItemSelectionModel::NoUpdate
                                                            : QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
    scrollTo(target);
}

void SummaryGrid::followTableRow() {
    const RecordTable& t = table();
    if (!t.isOpen() || !t.hasCurrent()) return;
    const int r = recordModel()->rowOf(t.currentRow());
    // Returns when the row is absent or already current; this is what ends the
    // view-to-table-to-view cycle.
    if (r < 0 || (currentIndex().isValid() && currentIndex().row() == r)) return;
    // NoUpdate moves the cursor without changing a multi-row selection that feeds the report.
    selectionModel()->setCurrentIndex(model()->index(r, 0), QItemSelectionModel::NoUpdate);
}

void SummaryGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handling runs first; only the left button then chooses a row.
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex at = indexAt(event->position().toPoint());
    // Below the last row indexAt is invalid, so the current row is used instead.
    const QModelIndex chosen = at.isValid() ? at : currentIndex();
    if (chosen.isValid()) emit rowChosen(recordModel()->rowIdAt(chosen.row()));
}

} // namespace vdx
