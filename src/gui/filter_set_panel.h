#pragma once

#include "tables/record_table.h"

#include <QWidget>

#include <string>

class QBoxLayout;
class QLabel;

namespace vdx {

class FilterSets;
class LinkLabel;
class DataGrid;

/// The filter-set panel at the top of the left column: its title with the link "Выбор"
/// ("CaseLog"), the list of filter sets "dbgFilter" (one column, the set's name, no titles), the
/// folder and template of the current set, and the caption "Итоговый отчет". The list's current
/// row is the current filter set, by mouse and by keyboard, except while it is locked.
class FilterSetPanel : public QWidget {
    Q_OBJECT
public:
    FilterSetPanel(RecordTable& filters, FilterSets& sets, QWidget* parent = nullptr);

    DataGrid* grid() const { return dbgFilter; }
    /// The least height that shows the title, three rows of the list, the folder and the caption.
    int contentHeight() const;
    /// The width that shows the whole title beside "Выбор".
    int titleWidth() const;

    /// Adds a filter set for one log file (kept for this run only) and makes it current.
    void addSingleFileSet(const std::string& file);
    /// While a run reads the current set the list keeps showing that one and "Выбор" is off.
    void setLocked(bool locked);
    /// The list's current row follows the table's current row.
    void showCurrentSet();

signals:
    /// Another filter set became the current one.
    void currentSetChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rowChosen(const QModelIndex& current);
    void chooseFile();
    void showSourceText();
    void elideTexts();
    QBoxLayout* head() const;

    RecordTable& m_filters;
    FilterSets& m_sets;
    bool m_locked = false;
    QLabel* m_title;
    LinkLabel* CaseLog;
    DataGrid* dbgFilter;
    QLabel* lSource;
    QLabel* m_caption;
    QString m_sourceText;
};

} // namespace vdx
