#pragma once

#include <QLineEdit>

namespace vdx {

class TableEditor;

/// A one-line edit of one text field of the table's current row: it shows the value (the value
/// typed so far while the row is being edited), and each change of its text starts editing the
/// row and sets the field. A value the field refuses is not kept.
class FieldEdit : public QLineEdit {
    Q_OBJECT
public:
    FieldEdit(TableEditor& editor, int field, QWidget* parent = nullptr);

    /// Shows the current row's value again.
    void showValue();

private:
    void typed(const QString& text);

    TableEditor& m_editor;
    int m_field;
    bool m_showing = false;
};

} // namespace vdx
