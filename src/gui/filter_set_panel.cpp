/*
 * Builds the filter-set panel and keeps three things in step: the list's selection, the record
 * table's current row and the shown source folder. Choosing a row moves the table to that set and
 * emits currentSetChanged. A model reset or a newly added single-file set brings the list back to
 * the table's current row through showCurrentSet. showSourceText rebuilds the source line from
 * FilterSets, and resize events re-elide both labels. While the panel is locked, any row choice is
 * undone and the file chooser does nothing.
 */
#include "filter_set_panel.h"

#include "config/filter_sets.h"
#include "data_grid.h"
#include "hints.h"
#include "ingest/file_template.h"
#include "link_label.h"
#include "models/record_table_model.h"
#include "qt_text.h"
#include "tables/schemas.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vdx {

namespace {

const QString kTitle = QStringLiteral("Набор протоколируемых фильтров Vardex");

} // namespace

FilterSetPanel::FilterSetPanel(RecordTable& filters, FilterSets& sets, QWidget* parent)
    : QWidget(parent), m_filters(filters), m_sets(sets) {
    setObjectName(QStringLiteral("filterPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(1);

    auto* head = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setMinimumWidth(10);
    // The ignored horizontal size policy lets the title shrink below its text; elideTexts then
    // shortens the text to fit.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont smaller = m_title->font();
    // The title font is one point smaller, but never below 6 points.
    smaller.setPointSizeF(std::max(6.0, smaller.pointSizeF() - 1));
    m_title->setFont(smaller);
    head->addWidget(m_title, 1);
    CaseLog = new LinkLabel(QStringLiteral("Выбор"), this);
    CaseLog->setObjectName(QStringLiteral("CaseLog"));
    setHint(CaseLog, QStringLiteral("Выбор Log-файла"));
    CaseLog->setPressLook(true);
    connect(CaseLog, &LinkLabel::clicked, this, &FilterSetPanel::chooseFile);
    head->addWidget(CaseLog);
    layout->addLayout(head);

    dbgFilter = new DataGrid(filters, {FilterField::Name}, "dbgFilter", this);
    dbgFilter->horizontalHeader()->hide();
    // The one column is as wide as the list, whatever the splitter makes of it.
    dbgFilter->horizontalHeader()->setStretchLastSection(true);
    dbgFilter->setSelectionMode(QAbstractItemView::SingleSelection);
    // A long name is cut in its middle, where a path's folders are, not at its end.
    dbgFilter->setTextElideMode(Qt::ElideMiddle);
    connect(dbgFilter->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &FilterSetPanel::rowChosen);
    // After the model reloads, the selection is set again from the table's current row.
    connect(dbgFilter->recordModel(), &QAbstractItemModel::modelReset, this, &FilterSetPanel::showCurrentSet);
    layout->addWidget(dbgFilter, 1);

    lSource = new QLabel(this);
    lSource->setObjectName(QStringLiteral("lSource"));
    lSource->setMinimumWidth(10);
    lSource->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lSource->setStyleSheet(QStringLiteral("color: gray"));
    layout->addWidget(lSource);
    m_caption = new QLabel(QStringLiteral("Итоговый отчет"), this);
    layout->addWidget(m_caption);

    dbgFilter->setMinimumHeight(3 * dbgFilter->verticalHeader()->defaultSectionSize() +
                                2 * dbgFilter->frameWidth());
    setMinimumHeight(contentHeight());
    m_title->installEventFilter(this);
    // Resizes of both the panel and the title re-elide the texts through eventFilter.
    installEventFilter(this);
    showCurrentSet();
}

int FilterSetPanel::contentHeight() const {
    const QMargins m = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    // The four stacked items (head row, list, folder and caption) have three gaps between them.
    return m.top() + m.bottom() + std::max(m_title->sizeHint().height(), CaseLog->sizeHint().height()) +
           dbgFilter->minimumHeight() + lSource->sizeHint().height() + m_caption->sizeHint().height() +
           3 * spacing;
}

int FilterSetPanel::titleWidth() const {
    const QMargins m = layout()->contentsMargins();
    return m.left() + m.right() + m_title->fontMetrics().horizontalAdvance(kTitle) + 6 + head()->spacing() +
           CaseLog->sizeHint().width();
}

QBoxLayout* FilterSetPanel::head() const {
    // The head row is the first item added to the panel's layout; adding anything before it would
    // break this cast.
    return static_cast<QBoxLayout*>(layout()->itemAt(0)->layout());
}

void FilterSetPanel::setLocked(bool locked) {
    m_locked = locked;
    CaseLog->setEnabled(!locked);
}

void FilterSetPanel::showCurrentSet() {
    if (m_filters.hasCurrent()) {
        const int row = dbgFilter->recordModel()->rowOf(m_filters.currentRow());
        // Selecting only when the rows differ stops the loop through rowChosen, which calls back
        // here while the panel is locked.
        if (row >= 0 && dbgFilter->currentIndex().row() != row) {
            dbgFilter->selectRow(row);
            dbgFilter->scrollTo(dbgFilter->model()->index(row, 0));
        }
    }
    showSourceText();
}

void FilterSetPanel::rowChosen(const QModelIndex& current) {
    if (!current.isValid()) return;
    const RowId row = dbgFilter->recordModel()->rowIdAt(current.row());
    if (m_locked) {
        // The run reads the set it started with; the list keeps showing that one.
        showCurrentSet();
        return;
    }
    // Choosing the current set again changes nothing and emits no signal.
    if (row == m_filters.currentRow()) return;
    // The table moves first, so showSourceText and the signal's listeners see the new set.
    m_filters.moveToRow(row);
    showSourceText();
    emit currentSetChanged();
}

void FilterSetPanel::addSingleFileSet(const std::string& file) {
    // The name is the file's full path, which marks a set that is never written to the table file.
    const QFileInfo info(QString::fromStdString(file));
    m_filters.insertRow();
    m_filters.setField(FilterField::Name, Cell::text(info.absoluteFilePath().toStdString()));
    m_filters.setField(FilterField::Mask, Cell::text(info.fileName().toStdString()));
    m_filters.setField(FilterField::Path, Cell::text(info.absolutePath().toStdString()));
    m_filters.setField(FilterField::ID, Cell::integer(0));
    m_filters.setField(FilterField::Traf, Cell::integer(1));
    m_filters.setField(FilterField::Curr, Cell::text("0"));
    m_filters.postRow();
    // moveLast makes the table's last row current, and showCurrentSet then selects that row in the
    // list.
    m_filters.moveLast();
    showCurrentSet();
    emit currentSetChanged();
}

void FilterSetPanel::chooseFile() {
    if (m_locked) return;
    QFileDialog dialog(window(), QStringLiteral("Список файлов"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Все файлы (*)"), QStringLiteral("Log-файлы (*.txt *.log)")});
    dialog.selectNameFilter(QStringLiteral("Log-файлы (*.txt *.log)"));
    // Room for the names, sizes and dates of a folder of logs: most of the main window.
    const QSize area = window()->size();
    // Example: a window of 1000 by 700 gives a dialog of 900 by 560; a window of 600 by 400 gives
    // the least size, 720 by 460.
    dialog.resize(std::max(720, area.width() * 9 / 10), std::max(460, area.height() * 4 / 5));
    // Qt's own chooser (where the desktop offers none) shows sizes, kinds and dates whole.
    if (auto* details = dialog.findChild<QTreeView*>())
        for (int c = 1; c < details->header()->count(); ++c)
            details->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Cancelling, or closing with no file chosen, adds nothing; only the first selected file is
    // used.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    addSingleFileSet(dialog.selectedFiles().front().toStdString());
}

void FilterSetPanel::showSourceText() {
    const LogSource source = m_sets.currentLogSource();
    // An empty mask gives one of two messages: no filter sets at all, or a set without a path or
    // mask.
    if (source.mask.empty())
        m_sourceText = m_filters.storedRows() == 0 ? QStringLiteral("Нет наборов фильтров: выберите файл")
                                                   : QStringLiteral("Не указаны путь или маска!");
    else
        m_sourceText = fromUtf8(nativePath(source.path + "\\" + source.mask));
    elideTexts();
}

void FilterSetPanel::elideTexts() {
    // The panel's title gives way to the link beside it; the folder is cut in its middle.
    const int titleWidth = std::max(20, m_title->width());
    m_title->setText(m_title->fontMetrics().elidedText(kTitle, Qt::ElideRight, titleWidth));
    m_title->setToolTip(m_title->text() == kTitle ? QString() : kTitle);
    const QString shown =
        lSource->fontMetrics().elidedText(m_sourceText, Qt::ElideMiddle, std::max(40, width() - 8));
    lSource->setText(shown);
    // The full text appears as a tooltip only when it was cut.
    lSource->setToolTip(shown == m_sourceText ? QString() : m_sourceText);
}

bool FilterSetPanel::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == this || watched == m_title) && event->type() == QEvent::Resize) elideTexts();
    // The base filter's result is returned, so the resize still reaches the watched widget.
    return QWidget::eventFilter(watched, event);
}

} // namespace vdx
