/*
 * Remembers the last title click by field name and table name, and picks the sort direction for
 * the next click from them.
 */
#include "title_sort.h"

#include "record_table.h"

namespace vdx {

void TitleSort::click(RecordTable& table, int field) {
    const FieldDef& fd = table.field(field);
    bool descending;
    // A different field or table counts as a first click, and so does any click after forgetField
    // has cleared the field.
    if (fd.name != m_field || table.name() != m_table) {
        descending = fd.type == FieldType::Int32 || fd.type == FieldType::Int64;
    } else {
        descending = !m_descending;
    }
    table.sortByField(field, descending);
    m_field = fd.name;
    m_table = table.name();
    m_descending = descending;
}

bool TitleSort::marks(const RecordTable& table, int field) const {
    return !m_field.empty() && table.field(field).name == m_field && table.name() == m_table;
}

} // namespace vdx
