/*
 * Exercises RowEditor on a RecordTable built from resolvSchema, driving it the way a grid would:
 * setField, add, moveTo, store, cancel and remove. After each step the tests check what the table
 * has stored and where its cursor sits. The fixture appends address 3 before address 1 and then
 * moves to the first row, so every test starts on "one" with "three" after it. names() and
 * rowNamed() read only stored rows, so a pending edit shows up in them only once the editor stores
 * it.
 */
#include "tables/row_editor.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vdx::test {
namespace {

// Edits of the host-name table (HostName required, ordered by address) the way the hosts grid
// and its navigator make them.
class RowEditorTest : public ::testing::Test {
protected:
    // The editor takes the table in its constructor, and this works only because table is declared
    // before editor, so it is constructed first.
    RowEditorTest() : table(resolvSchema()), editor(table) {
        table.open();
        add(3, "three");
        add(1, "one");
        // Every test assumes the cursor starts on "one" (address 1), which sorts ahead of "three"
        // even though it was appended second.
        table.moveFirst();
    }

    void add(int64_t ip, std::string_view name) {
        // Cells go in schema order: address, host name, then a boolean field that these tests
        // never read.
        table.appendRow({Cell::integer(ip), Cell::text(name), Cell::boolean(false)});
    }

    // Names of the stored rows in the table's order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (RowId r : table.visibleRows())
            out.emplace_back(table.textAt(r, ResolvField::HostName));
        return out;
    }

    // Yields kNoRow when no stored row carries the name, so a pending rename is not found under
    // its new name.
    RowId rowNamed(std::string_view name) const {
        for (RowId r : table.visibleRows())
            if (table.textAt(r, ResolvField::HostName) == name) return r;
        return kNoRow;
    }

    RecordTable table;
    RowEditor editor;
};

TEST_F(RowEditorTest, TheFirstChangeStartsTheEditAndMovingOnStoresIt) {
    // Changing a field of the current row is enough to start the edit; no separate begin call is
    // made.
    editor.setField(ResolvField::HostName, Cell::text("uno"));
    EXPECT_TRUE(editor.modified());
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "three"})) << "nothing stored while editing";
    ASSERT_TRUE(editor.moveTo(rowNamed("three")));
    EXPECT_FALSE(editor.editing());
    EXPECT_EQ(names(), (std::vector<std::string>{"uno", "three"}));
    // The cursor now sits on the row that was moved to, not on the row that was just stored.
    EXPECT_EQ(table.asText(ResolvField::HostName), "three");
}

TEST_F(RowEditorTest, CancelDropsTheEdit) {
    editor.setField(ResolvField::HostName, Cell::text("uno"));
    editor.cancel();
    EXPECT_EQ(table.asText(ResolvField::HostName), "one");
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "three"}));
}

TEST_F(RowEditorTest, AnUnchangedNewRowIsDroppedAndAChangedOneStored) {
    editor.add();
    EXPECT_TRUE(editor.inserting());
    // The new row had no field set, so leaving it stores nothing and the stored count stays at the
    // fixture's two.
    ASSERT_TRUE(editor.moveTo(rowNamed("three")));
    EXPECT_EQ(table.storedRows(), 2u);

    editor.add();
    editor.setField(ResolvField::IP, Cell::integer(2));
    editor.setField(ResolvField::HostName, Cell::text("two"));
    editor.store();
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three"}));
    // store() leaves the cursor on the new row, which the table places between addresses 1 and 3.
    EXPECT_EQ(table.asText(ResolvField::HostName), "two") << "the stored row stays current";
}

TEST_F(RowEditorTest, AnEditTheTableRefusesStaysPendingAndTheCursorStays) {
    editor.add();
    editor.setField(ResolvField::IP, Cell::integer(2)); // no name: refused
    const RowId other = rowNamed("three");
    // The throw happens before the cursor moves, so the pending insert can be completed and stored
    // on the next attempt.
    EXPECT_THROW(editor.moveTo(other), StoreError);
    EXPECT_TRUE(editor.inserting()) << "what was typed is not lost";
    EXPECT_EQ(table.storedRows(), 2u);
    editor.setField(ResolvField::HostName, Cell::text("two"));
    ASSERT_TRUE(editor.moveTo(other));
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(RowEditorTest, AValueTheFieldRefusesLeavesTheFieldAsItWas) {
    // The refused value throws at once, yet the edit goes on and a later change to another field
    // still stores.
    EXPECT_THROW(editor.setField(ResolvField::IP, Cell::text("x")), StoreError);
    editor.setField(ResolvField::HostName, Cell::text("uno"));
    editor.store();
    EXPECT_EQ(table.asInt(ResolvField::IP), 1);
    EXPECT_EQ(table.asText(ResolvField::HostName), "uno");
}

TEST_F(RowEditorTest, RemoveDropsAPendingEditAndDeletesTheCurrentRow) {
    editor.setField(ResolvField::HostName, Cell::text("uno"));
    // The pending rename of "one" is dropped, not stored, before that row is deleted.
    editor.remove();
    EXPECT_EQ(names(), (std::vector<std::string>{"three"}));
    editor.remove();
    EXPECT_TRUE(names().empty());
    // With no rows left, remove has no current row and throws.
    EXPECT_THROW(editor.remove(), StoreError);
}

} // namespace
} // namespace vdx::test
