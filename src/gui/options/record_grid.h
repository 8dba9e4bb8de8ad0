#pragma once

#include <QTableView>

namespace vdx {

class EditableTableModel;
class Prompts;

/// A grid over an editable table model whose selected row is the table's current row: a click or
/// a key that moves to another row stores the pending edit and moves the table (a refused edit is
/// shown and the grid stays on its row); a move of the table by anyone else moves the selection.
class RecordGrid : public QTableView {
    Q_OBJECT
public:
    RecordGrid(EditableTableModel& model, Prompts& prompts, QWidget* parent = nullptr);

    EditableTableModel& records() const { return m_model; }
    /// Selects the grid row of the table's current row.
    void showCurrent();

private:
    void rowChosen(const QModelIndex& current);
    void refused(const QString& message);

    EditableTableModel& m_model;
    Prompts& m_prompts;
    bool m_following = false;
};

} // namespace vdx
