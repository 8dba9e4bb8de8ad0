/*
 * Shows chosen fields of a record table in a read-only grid through an owned RecordTableModel,
 * which maps each column to the field it shows. It also sizes columns from measured text.
 * sampleTexts collects display texts from the top and bottom of the model, and fitColumn turns
 * them and the column title into a width. showSortMarker widens a column again when the marker is
 * drawn beside its title.
 */
#include "data_grid.h"

#include "models/record_table_model.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>

namespace vdx {

DataGrid::DataGrid(RecordTable& table, std::vector<int> fields, const char* name, QWidget* parent)
    : QTableView(parent), m_model(new RecordTableModel(table, std::move(fields), this)) {
    setObjectName(QString::fromLatin1(name));
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionsMovable(false);
    setWordWrap(false);
    // The signal carries the field rather than the column, so listeners need not know the column
    // order.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { emit titleClicked(fieldAt(column)); });
}

RecordTable& DataGrid::table() const {
    return m_model->table();
}

int DataGrid::columnOf(int field) const {
    return m_model->columnOf(field);
}

int DataGrid::fieldAt(int column) const {
    return m_model->fieldAt(column);
}

int DataGrid::cellWidth(const QString& text) const {
    // The item delegate keeps a focus-frame margin and a pixel on each side of the text; the
    // grid line takes one more; two pixels of air.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // Example: with a focus-frame margin of 2, margin is 3, so a text 50 pixels wide needs 50 + 6
    // + 1 + 2 = 59.
    return QFontMetrics(font()).horizontalAdvance(text) + 2 * margin + 1 + 2;
}

int DataGrid::titleWidth(int column, bool withMarker) const {
    const QHeaderView* header = horizontalHeader();
    const QString title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // The style keeps a header margin on each side of the title; a sort marker takes half the
    // header's height and two more margins.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Example: a header 24 pixels high with a margin of 4 gives a marker of 12 + 8 = 20, so a
    // title 60 pixels wide needs 60 + 8 + 20 + 2 = 90.
    const int marker = withMarker ? header->sizeHint().height() / 2 + 2 * margin : 0;
    return header->fontMetrics().horizontalAdvance(title) + 2 * margin + marker + 2;
}

void DataGrid::fitColumn(int field, int minimum, const QStringList& texts) {
    const int column = columnOf(field);
    // A field the grid does not show is left alone.
    if (column < 0) return;
    int width = std::max(minimum, titleWidth(column));
    for (const QString& text : texts)
        width = std::max(width, cellWidth(text));
    setColumnWidth(column, width);
}

QStringList DataGrid::sampleTexts(int field, int rows) const {
    QStringList texts;
    const int column = columnOf(field);
    const int count = m_model->rowCount();
    if (column < 0 || !m_model->table().isOpen()) return texts;
    const auto add = [&](int row) {
        texts << QString::fromStdString(m_model->table().displayText(m_model->rowIdAt(row), field));
    };
    for (int r = 0; r < std::min(rows, count); ++r)
        add(r);
    // Starting at least at rows keeps the two runs from overlapping: with rows 200 and 300 rows
    // the bottom run is rows 200 to 299, and with 1000 rows it is 800 to 999.
    for (int r = std::max(rows, count - rows); r < count; ++r)
        add(r);
    return texts;
}

void DataGrid::showSortMarker(int field, bool descending) {
    QHeaderView* header = horizontalHeader();
    const int column = field < 0 ? -1 : columnOf(field);
    header->setSortIndicatorShown(column >= 0);
    if (column < 0) return;
    // Qt draws Qt::AscendingOrder as the downward arrow.
    header->setSortIndicator(column, descending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The column only grows here; a width already wider than the title and marker is kept.
    setColumnWidth(column, std::max(columnWidth(column), titleWidth(column, true)));
}

void DataGrid::setColumnOfFieldHidden(int field, bool hidden) {
    const int column = columnOf(field);
    if (column >= 0) setColumnHidden(column, hidden);
}

std::vector<RowId> DataGrid::selectedRowIds() const {
    std::vector<RowId> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(m_model->rowIdAt(index.row()));
    return rows;
}

} // namespace vdx
