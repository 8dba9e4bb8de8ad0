/*
 * Wraps a RowEditor so that every operation passes through run, which turns a StoreError into the
 * failure text it returns and emits changed whether the step failed or not. The constructor
 * registers this object as an observer of the table, so resets and current-row moves made
 * elsewhere emit changed too.
 */
#include "table_editor.h"

namespace vdx {

TableEditor::TableEditor(RecordTable& table, QObject* parent) : QObject(parent), m_rows(table) {
    observe(table);
}

TableEditor::Failure TableEditor::run(const std::function<void()>& step) {
    Failure failure;
    try {
        step();
    } catch (const StoreError& e) {
        failure = e.text();
    }
    // changed is also emitted after a failure, so views refresh from whatever state the step left.
    emit changed();
    return failure;
}

TableEditor::Failure TableEditor::setField(int field, Cell value) {
    return run([&] { m_rows.setField(field, value); });
}

TableEditor::Failure TableEditor::enter(const std::function<void(RecordTable&)>& entry) {
    return run([&] {
        m_rows.begin();
        entry(m_rows.table());
        // The row is marked modified after the entry has set its fields.
        m_rows.markModified();
    });
}

TableEditor::Failure TableEditor::add() {
    return run([&] { m_rows.add(); });
}

TableEditor::Failure TableEditor::store() {
    // A store with no row being edited reports no failure and sends no signal.
    if (!m_rows.editing()) return std::nullopt;
    return run([&] { m_rows.store(); });
}

void TableEditor::cancel() {
    run([&] { m_rows.cancel(); });
}

TableEditor::Failure TableEditor::remove() {
    return run([&] { m_rows.remove(); });
}

TableEditor::Failure TableEditor::moveTo(RowId row) {
    // Moving to the row that is already current, with no edit pending, does nothing and sends no
    // signal.
    if (!m_rows.editing() && row == m_rows.table().currentRow()) return std::nullopt;
    return run([&] { m_rows.moveTo(row); });
}

} // namespace vdx
