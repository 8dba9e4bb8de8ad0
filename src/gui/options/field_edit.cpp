/*
 * Binds a QLineEdit to one field of the editor's current row. typed passes each user edit to
 * TableEditor::setField, and showValue refreshes the text whenever the editor signals a change.
 * m_showing keeps the change signal caused by the edit's own typing from resetting the text and
 * cursor.
 */
#include "field_edit.h"

#include "table_editor.h"

namespace vdx {

FieldEdit::FieldEdit(TableEditor& editor, int field, QWidget* parent)
    : QLineEdit(parent), m_editor(editor), m_field(field) {
    const FieldDef& def = editor.table().field(field);
    // A size of zero or less leaves the line edit's default maximum length.
    if (def.size > 0) setMaxLength(int(def.size));
    connect(this, &QLineEdit::textEdited, this, &FieldEdit::typed);
    connect(&m_editor, &TableEditor::changed, this, &FieldEdit::showValue);
    showValue();
}

void FieldEdit::showValue() {
    if (m_showing) return;
    const RecordTable& t = m_editor.table();
    // Empty when the table is closed, or when there is no current row and no edit in progress.
    const QString value = t.isOpen() && (t.hasCurrent() || m_editor.editing())
                              ? QString::fromStdString(t.asText(m_field))
                              : QString();
    // An unchanged text is left alone, so the cursor is not moved.
    if (value == text()) return;
    m_showing = true;
    const int cursor = cursorPosition();
    setText(value);
    // The old cursor is clamped to the new text; a cursor at 8 in a 5-character value goes to 5.
    setCursorPosition(std::min(cursor, int(value.size())));
    m_showing = false;
}

void FieldEdit::typed(const QString& text) {
    if (!m_editor.table().isOpen()) return;
    m_showing = true; // the edit already shows what was typed
    // An emptied edit stores a null cell, not an empty text.
    const auto failure = m_editor.setField(m_field, text.isEmpty() ? Cell() : Cell::text(text.toStdString()));
    m_showing = false;
    // After a refusal the edit shows the table's value again instead of what was typed.
    if (failure) showValue();
}

} // namespace vdx
