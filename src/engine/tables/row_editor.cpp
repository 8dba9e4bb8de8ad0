/*
 * Wraps the table's edit states for a grid: setField opens an edit on first change, store posts it
 * or drops an untouched new row, and moveTo posts before navigating.
 */
#include "row_editor.h"

namespace vdx {

void RowEditor::begin() {
    if (editing()) return;
    m_modified = false;
    m_table.editRow();
}

void RowEditor::setField(int f, Cell value) {
    begin();
    m_table.setField(f, value);
    m_modified = true;
}

void RowEditor::add() {
    store();
    m_modified = false;
    m_table.insertRow();
}

void RowEditor::store() {
    if (!editing()) return;
    if (inserting() && !m_modified) {
        cancel();
        return;
    }
    m_table.postRow();
    m_modified = false;
}

void RowEditor::cancel() {
    if (!editing()) return;
    m_table.cancelRow();
    m_modified = false;
    // The views drop the buffered values and show the stored row again.
    m_table.refreshView();
}

void RowEditor::remove() {
    cancel();
    m_table.deleteRow();
}

bool RowEditor::moveTo(RowId row) {
    // Moving to the row already being edited keeps its edit pending instead of posting it.
    if (editing() && !inserting() && row == m_table.currentRow()) return true;
    store();
    if (row == m_table.currentRow()) return true;
    return m_table.moveToRow(row);
}

} // namespace vdx
