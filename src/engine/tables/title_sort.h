#pragma once

#include <string>

namespace vdx {

class RecordTable;

/// The column title last clicked in a grid, and the direction of that sort. A first click on a
/// title sorts integer columns largest first and every other column ascending; each further click
/// on the same title of the same table reverses.
class TitleSort {
public:
    /// Sorts the table by the clicked field and remembers the click.
    void click(RecordTable& table, int field);
    /// Forgets the field (the table name and direction stay, as the next click decides anew).
    void forgetField() { m_field.clear(); }

    const std::string& fieldName() const { return m_field; }
    const std::string& tableName() const { return m_table; }
    bool descending() const { return m_descending; }
    /// True when the title of this field of this table is the remembered one.
    bool marks(const RecordTable& table, int field) const;

private:
    std::string m_field;
    std::string m_table;
    bool m_descending = false;
};

} // namespace vdx
