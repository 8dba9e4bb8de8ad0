#pragma once

#include "record_table.h"

namespace vdx {

/// Editing of a table's rows the way a grid with a navigator edits them: the first change of a
/// field starts editing the current row (or a new row when the table shows none); the edit is
/// stored by store() or by moving to another row, and dropped by cancel(). A new row nobody
/// changed is dropped instead of stored, so that "add" followed by a move leaves no empty row.
///
/// Every move of the editing views goes through moveTo(): the table's own navigation would drop a
/// pending edit, or keep it while another row becomes current.
class RowEditor {
public:
    explicit RowEditor(RecordTable& table) : m_table(table) {}

    RecordTable& table() const { return m_table; }
    bool editing() const { return m_table.state() != RecordTable::EditState::Browse; }
    bool inserting() const { return m_table.state() == RecordTable::EditState::Insert; }
    /// A field was set since the edit began.
    bool modified() const { return editing() && m_modified; }

    /// Starts editing the current row (a new row when there is none) unless an edit is on.
    void begin();
    /// Sets a field of the row being edited, starting the edit first. Throws StoreError for a
    /// value the field refuses; the edit then goes on with the field unchanged.
    void setField(int f, Cell value);
    /// Marks the edit as changed by a step that set fields itself (an entry rule of the table).
    void markModified() { m_modified = true; }
    /// Stores a pending edit, then starts a new row. Throws StoreError when the edit cannot be
    /// stored; no new row is started then.
    void add();
    /// Stores a changed edit and drops an unchanged new row. Throws StoreError (the hooks' and the
    /// table's checks); the edit then stays pending.
    void store();
    /// Drops a pending edit.
    void cancel();
    /// Deletes the current row (a pending edit is dropped first). Throws StoreError on an empty table.
    void remove();
    /// Stores a pending edit, then makes row current. Returns false when row is not visible.
    /// Throws StoreError when the edit cannot be stored; the table then stays where it was.
    bool moveTo(RowId row);

private:
    RecordTable& m_table;
    bool m_modified = false;
};

} // namespace vdx
