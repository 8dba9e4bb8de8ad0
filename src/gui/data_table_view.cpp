/*
 * Presents a chart series as a grid whose texts, alignments and colours are read from the series
 * on each request. A second view is laid over the left edge to keep the title column fixed. That
 * overlay shares this view's model and selection model and shows only column 0. It follows this
 * view's column-0 width, row heights and vertical scroll through signal connections, while
 * placeTitleColumn sets its size. A change in column count resets the model, after which the
 * overlay's value columns are hidden again and every section is refitted.
 */
#include "data_table_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

namespace vdx {

namespace {

Qt::Alignment alignmentOf(CellAlign align) {
    switch (align) {
    case CellAlign::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case CellAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case CellAlign::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

// --- model -----------------------------------------------------------------------------------------

DataTableModel::DataTableModel(const ChartSeries& series, QObject* parent)
    : QAbstractTableModel(parent), m_series(series), m_columns(series.dataColumns()) {}

QString DataTableModel::cellText(int column, int row) const {
    if (column < 0 || column >= m_columns || row < 0 || row >= kDataTableRows) return {};
    return QString::fromStdString(dataTableCell(m_series, column, row, m_byteUnit, m_currency).text);
}

Qt::Alignment DataTableModel::cellAlignment(int column, int row) const {
    return alignmentOf(dataTableCell(m_series, column, row, m_byteUnit, m_currency).align);
}

void DataTableModel::setCostUnit(int64_t byteUnit, std::string currency) {
    m_byteUnit = byteUnit;
    m_currency = std::move(currency);
    // Only the last row is announced as changed, since only it depends on the byte unit and
    // currency.
    emit dataChanged(index(kDataTableRows - 1, 0), index(kDataTableRows - 1, m_columns - 1));
}

void DataTableModel::refresh() {
    // At least one column is kept, so the title column remains for an empty series.
    const int columns = std::max(m_series.dataColumns(), 1);
    if (columns != m_columns) {
        // A different column count needs a reset, because dataChanged cannot add or remove
        // columns; an unchanged count only repaints.
        beginResetModel();
        m_columns = columns;
        endResetModel();
        return;
    }
    emit dataChanged(index(0, 0), index(kDataTableRows - 1, m_columns - 1));
}

int DataTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kDataTableRows;
}

int DataTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.column(), index.row());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(cellAlignment(index.column(), index.row()));
    case Qt::BackgroundRole:
        // Title cells take the palette's button colours so they look like headers.
        if (isTitle(index)) return QGuiApplication::palette().button();
        return {};
    case Qt::ForegroundRole:
        if (isTitle(index)) return QGuiApplication::palette().buttonText();
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Title cells are shown but can never become the selection.
    return isTitle(index) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// --- view ------------------------------------------------------------------------------------------

DataTableView::DataTableView(const ChartSeries& series, QWidget* parent)
    : QTableView(parent), m_model(new DataTableModel(series, this)), m_titles(new QTableView(this)) {
    setObjectName(QStringLiteral("dgTable"));
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    m_titles->setObjectName(QStringLiteral("dgTableTitles"));
    m_titles->setModel(m_model);
    // Sharing the selection model keeps the highlight the same in both views.
    m_titles->setSelectionModel(selectionModel());
    m_titles->setFocusPolicy(Qt::NoFocus);
    m_titles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_titles->setWordWrap(false);
    m_titles->setFrameShape(QFrame::NoFrame);
    m_titles->horizontalHeader()->hide();
    m_titles->verticalHeader()->hide();
    m_titles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_titles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_titles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport goes under the overlay, so the values scroll beneath the fixed titles.
    viewport()->stackUnder(m_titles);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column != 0) return;
        m_titles->setColumnWidth(0, size);
        // The overlay must match column 0 here, or values would show through at its edge or be
        // hidden by it.
        placeTitleColumn();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { m_titles->setRowHeight(row, size); });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_titles->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // After a reset, the overlay's value columns are hidden again and the sections refit for the
    // new column count.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        hideValueColumnsOfTitles();
        fitSections();
    });

    hideValueColumnsOfTitles();
    fitSections();
}

void DataTableView::setCostUnit(int64_t byteUnit, std::string currency) {
    m_model->setCostUnit(byteUnit, std::move(currency));
}

void DataTableView::refresh() {
    m_model->refresh();
    // Both viewports are repainted, the overlay's too, since it is a separate view.
    viewport()->update();
    m_titles->viewport()->update();
}

void DataTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // The title column never scrolls; asking for it would push the values away.
    if (index.column() > 0) QTableView::scrollTo(index, hint);
}

QModelIndex DataTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // A cell moved to under the title column scrolls out from under it.
    const int covered = m_titles->columnWidth(0) - visualRect(current).left();
    // Example: with a title column 80 pixels wide and the new cell starting at 30, covered is 50;
    // the scroll value drops by 50, so the cell starts at 80, right of the titles.
    if (action == MoveLeft && current.column() > 0 && covered > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
    return current;
}

void DataTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // A resize changes the viewport height, which the overlay must follow.
    placeTitleColumn();
}

void DataTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The overlay gets the same font before the sections are measured again, so its rows
        // match.
        m_titles->setFont(font());
        fitSections();
    }
}

void DataTableView::fitSections() {
    const QFontMetrics metrics(font());
    // Rows as low as the text allows (the panel is small); value columns wide enough for a
    // padded value with its unit or a cost with the currency; the title column for its titles.
    const int rowHeight = metrics.height() + 4;
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    // Both views get the same row height, so each title stays level with its values.
    m_titles->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_titles->verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(QStringLiteral("000 000 000,00 р.")) +
                                              8);
    int titleWidth = 0;
    for (int r = 0; r < kDataTableRows; ++r)
        titleWidth = std::max(titleWidth, metrics.horizontalAdvance(m_model->cellText(0, r)));
    // Example: a widest title of 70 pixels gives column 0 a width of 82 in both views.
    setColumnWidth(0, titleWidth + 12);
    m_titles->setColumnWidth(0, titleWidth + 12);
    placeTitleColumn();
}

void DataTableView::placeTitleColumn() {
    // The overlay sits inside the frame and is only as high as the viewport, so it does not cover
    // the horizontal scroll bar.
    m_titles->setGeometry(frameWidth(), frameWidth(), columnWidth(0), viewport()->height());
}

void DataTableView::hideValueColumnsOfTitles() {
    // Column 0 stays visible; every value column from 1 on is hidden in the overlay.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_titles->setColumnHidden(c, true);
}

} // namespace vdx
