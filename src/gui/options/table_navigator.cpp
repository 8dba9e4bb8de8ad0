/*
 * Builds a row of tool buttons for the chosen Button flags. Each button calls the table editor and
 * shows any failure through the prompts. Buttons not named in the flags are never created; their
 * pointers stay null and are skipped everywhere. Enabled states follow the editor: updateButtons
 * runs on every changed signal and on setLocked, and reads the table's open state, its current row
 * and whether a row is being edited or added.
 */
#include "table_navigator.h"

#include "hints.h"
#include "prompts.h"
#include "table_editor.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace vdx {

TableNavigator::TableNavigator(TableEditor& editor, Prompts& prompts, int buttons, const QString& name,
                               QWidget* parent)
    : QWidget(parent), m_editor(editor), m_prompts(prompts) {
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    if (buttons & Add)
        m_add = makeButton(Add, QStringLiteral("+"), QStringLiteral("Добавить запись"), name + "Add");
    if (buttons & Delete)
        m_delete = makeButton(Delete, QStringLiteral("−"), QStringLiteral("Удалить запись"), name + "Delete");
    if (buttons & Store)
        m_store =
            makeButton(Store, QStringLiteral("✓"), QStringLiteral("Сохранить изменения"), name + "Store");
    if (buttons & Cancel)
        m_cancel =
            makeButton(Cancel, QStringLiteral("✗"), QStringLiteral("Отменить изменения"), name + "Cancel");
    // Buttons are laid out in the fixed order add, delete, store, cancel, whatever order the flags
    // come in.
    for (QToolButton* b : {m_add, m_delete, m_store, m_cancel})
        if (b) row->addWidget(b);
    row->addStretch(1);
    connect(&m_editor, &TableEditor::changed, this, &TableNavigator::updateButtons);
    updateButtons();
}

QToolButton* TableNavigator::makeButton(int which, const QString& caption, const QString& hint,
                                        const QString& name) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setFixedSize(24, 22);
    setHint(b, hint);
    // which is captured by value, so each button keeps its own command.
    connect(b, &QToolButton::clicked, this, [this, which] { press(which); });
    return b;
}

void TableNavigator::press(int which) {
    TableEditor::Failure failure;
    switch (which) {
    case Add:
        failure = m_editor.add();
        break;
    case Delete:
        // Deleting the row being added only drops it.
        if (m_editor.inserting()) {
            m_editor.cancel();
            break;
        }
        // Answering No returns before used is emitted.
        if (!m_prompts.ask(this, QStringLiteral("Внимание!"), QStringLiteral("Удалить запись?"))) return;
        failure = m_editor.remove();
        break;
    case Store:
        failure = m_editor.store();
        break;
    case Cancel:
        // cancel returns no failure, so nothing is shown for it.
        m_editor.cancel();
        break;
    }
    // used is emitted after the message, on failure as well as on success.
    if (failure) m_prompts.tell(this, QStringLiteral("Ошибка!"), QString::fromStdString(*failure));
    emit used();
}

void TableNavigator::setLocked(bool locked) {
    m_locked = locked;
    updateButtons();
}

void TableNavigator::updateButtons() {
    const RecordTable& t = m_editor.table();
    // A lock or a closed table disables every button.
    const bool open = t.isOpen() && !m_locked;
    if (m_add) m_add->setEnabled(open);
    // Delete needs a current row or a row being added. For example, right after Add in an empty
    // table, delete is enabled and only drops the new row.
    if (m_delete) m_delete->setEnabled(open && (t.hasCurrent() || m_editor.inserting()));
    if (m_store) m_store->setEnabled(open && m_editor.editing());
    if (m_cancel) m_cancel->setEnabled(open && m_editor.editing());
}

} // namespace vdx
