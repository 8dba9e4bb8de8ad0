/*
 * Links a QTableView's selection to the current row of its model's table editor, in both
 * directions. A user move reaches rowChosen through currentRowChanged and asks the editor to move.
 * A move of the model reaches showCurrent through currentMoved, which selects the matching grid
 * row. m_following is set while showCurrent changes the selection, so that change is not taken for
 * a user move.
 */
#include "record_grid.h"

#include "models/editable_table_model.h"
#include "prompts.h"

#include <QHeaderView>

namespace vdx {

RecordGrid::RecordGrid(EditableTableModel& model, Prompts& prompts, QWidget* parent)
    : QTableView(parent), m_model(model), m_prompts(prompts) {
    setModel(&model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    // This handler and showCurrent are the only two paths between the selection and the table's
    // current row.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current); });
    connect(&model, &EditableTableModel::currentMoved, this, &RecordGrid::showCurrent);
    connect(&model, &EditableTableModel::entryRefused, this, &RecordGrid::refused);
    showCurrent();
}

void RecordGrid::showCurrent() {
    // A negative row means the table has no current row, so nothing is selected.
    const int row = m_model.currentGridRow();
    m_following = true;
    if (row < 0) {
        selectionModel()->clearSelection();
    } else {
        // The user's column is kept; with no current index the column is -1, and 0 is used
        // instead.
        const int column = std::max(0, currentIndex().column());
        const QModelIndex target = m_model.index(row, column);
        selectionModel()->setCurrentIndex(target,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    m_following = false;
}

void RecordGrid::rowChosen(const QModelIndex& current) {
    if (m_following || !current.isValid()) return;
    const RowId row = m_model.rowIdAt(current.row());
    if (row == kNoRow) return; // the row being added
    // showCurrent is queued rather than called here. It runs from the event loop after this
    // handler returns, instead of changing the selection while currentRowChanged is still being
    // delivered.
    if (auto failure = m_model.editor().moveTo(row)) {
        // The grid goes back to the row whose edit was refused once the message is read.
        QMetaObject::invokeMethod(this, &RecordGrid::showCurrent, Qt::QueuedConnection);
        refused(QString::fromStdString(*failure));
    }
}

void RecordGrid::refused(const QString& message) {
    m_prompts.tell(this, QStringLiteral("Ошибка!"), message);
}

} // namespace vdx
