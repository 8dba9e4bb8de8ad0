#pragma once

#include <QWidget>

class QToolButton;

namespace vdx {

class Prompts;
class TableEditor;

/// The row of buttons under a grid: add, delete (after the question "Удалить запись?"), store
/// and cancel, each optional. Store and cancel are enabled while a row is being edited, delete
/// while there is a row. A failure is shown as a message.
class TableNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { Add = 1, Delete = 2, Store = 4, Cancel = 8, All = Add | Delete | Store | Cancel };

    /// name prefixes the object names of the buttons ("<name>Add", "<name>Delete", ...).
    TableNavigator(TableEditor& editor, Prompts& prompts, int buttons, const QString& name,
                   QWidget* parent = nullptr);

    /// Every button off (while a scan adds rows), or as the table's state allows.
    void setLocked(bool locked);

signals:
    /// After a button did its work.
    void used();

private:
    QToolButton* makeButton(int which, const QString& caption, const QString& hint, const QString& name);
    void press(int which);
    void updateButtons();

    TableEditor& m_editor;
    Prompts& m_prompts;
    bool m_locked = false;
    QToolButton* m_add = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_store = nullptr;
    QToolButton* m_cancel = nullptr;
};

} // namespace vdx
