#pragma once

#include "tables/row_editor.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace vdx {

/// The editing of one table shared by the grids, edit boxes and navigators of the options dialog
/// (RowEditor), telling them after every change of the table or of the row being edited. Every
/// operation returns the failure text to show, or nothing.
class TableEditor : public QObject, private TableObserver {
    Q_OBJECT
public:
    explicit TableEditor(RecordTable& table, QObject* parent = nullptr);

    RecordTable& table() const { return m_rows.table(); }
    /// False once the table has gone (it goes with its owner, before the views of it).
    bool hasTable() const { return observedTable() != nullptr; }
    bool editing() const { return m_rows.editing(); }
    bool inserting() const { return m_rows.inserting(); }

    using Failure = std::optional<std::string>;
    Failure setField(int field, Cell value);
    /// An entry rule that sets fields of the row being edited itself (started first).
    Failure enter(const std::function<void(RecordTable&)>& entry);
    Failure add();
    Failure store();
    void cancel();
    Failure remove();
    Failure moveTo(RowId row);

signals:
    /// The row being edited, the current row or the rows changed, by an edit here or by anyone
    /// else's change of the table.
    void changed();

private:
    void tableReset() override { emit changed(); }
    void currentRowChanged() override { emit changed(); }
    Failure run(const std::function<void()>& step);

    RowEditor m_rows;
};

} // namespace vdx
