/*
 * Exercises RecordTable, a table of typed columns built from a TableSchema, the way the engine's
 * tables use it. The cases cover how appendRow converts and stores values, what fails on a closed
 * table, required and unique fields, and navigation through a current order set by an index, a
 * sort, a key range or a row filter. They also cover display suspension and observer
 * notifications, the edit buffer with its store hooks, saved positions, and loading hundreds of
 * thousands of rows by appendRow or RowBatch. The helpers open a table, walk its visible rows
 * reading one field of each, and turn a StoreError into its text, so each expectation is a plain
 * comparison.
 */
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

using Ints = std::vector<std::optional<int64_t>>;
using Texts = std::vector<std::string>;

// Stands for an empty field in textsOf, since asText of an empty field reads "" and could not be
// told from an empty text.
constexpr const char* kNullText = "<null>";

// Short makers for the three kinds of Cell; a default Cell() is an empty field.
Cell num(int64_t v) {
    return Cell::integer(v);
}
Cell dbl(double v) {
    return Cell::real(v);
}
Cell txt(std::string_view v) {
    return Cell::text(v);
}

// Row operations on a table that was never opened fail with store_text::kClosedDataset, so every
// case opens its table first.
std::unique_ptr<RecordTable> openTable(TableSchema schema) {
    auto table = std::make_unique<RecordTable>(std::move(schema));
    table->open();
    return table;
}

// Walks the visible rows from the first to past the last, reading one field of each.
// A walk that never reaches the end is cut off so that a broken atEnd() fails instead of hanging.
template <typename Read> auto walk(RecordTable& t, Read read) {
    // The element type is whatever the reader returns, so one walk serves ints, texts and reals.
    std::vector<decltype(read(t))> out;
    // With 3 stored rows the guard starts at 4, and the fifth pass reports the failure.
    size_t guard = t.storedRows() + 1;
    // The walk moves the table's current row; afterwards the table is at its end with the last
    // visible row still current.
    for (t.moveFirst(); !t.atEnd(); t.moveNext()) {
        if (guard-- == 0) {
            ADD_FAILURE() << "walk did not reach the end";
            break;
        }
        out.push_back(read(t));
    }
    return out;
}

// Gives nullopt for an empty field, because asInt reads an empty field as 0, which could not be
// told from a stored zero.
std::optional<int64_t> intOf(const RecordTable& t, int f) {
    if (t.isNull(f)) return std::nullopt;
    return t.asInt(f);
}

Ints intsOf(RecordTable& t, int f) {
    return walk(t, [f](RecordTable& r) { return intOf(r, f); });
}

Texts textsOf(RecordTable& t, int f) {
    return walk(t, [f](RecordTable& r) { return r.isNull(f) ? std::string(kNullText) : r.asText(f); });
}

std::vector<double> realsOf(RecordTable& t, int f) {
    return walk(t, [f](RecordTable& r) { return r.asReal(f); });
}

// Returns the text of a StoreError thrown by the action, or "(no failure)"; any other exception
// goes on to the test framework.
std::string storeFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const StoreError& e) {
        return e.text();
    }
    return "(no failure)";
}

// Only Name and ID are set; the other filter-set fields stay empty.
std::vector<Cell> filterRow(std::string_view name, int64_t id) {
    std::vector<Cell> row(FilterField::Count);
    row[FilterField::Name] = txt(name);
    row[FilterField::ID] = num(id);
    return row;
}

// Appends (address, received) rows to a summary table.
void appendSummary(RecordTable& t, std::initializer_list<std::pair<int64_t, std::optional<int64_t>>> rows) {
    // Each row has just two values, the address and either the received count or an empty cell;
    // the remaining fields stay empty.
    for (const auto& [ip, recv] : rows)
        t.appendRow({num(ip), recv ? num(*recv) : Cell()});
}

void appendResolv(RecordTable& t, std::initializer_list<std::pair<int64_t, const char*>> rows) {
    for (const auto& [ip, name] : rows)
        t.appendRow({num(ip), txt(name)});
}

// Makes the row whose field f holds value current by walking from the first row.
void moveToValue(RecordTable& t, int f, int64_t value) {
    for (t.moveFirst(); !t.atEnd(); t.moveNext())
        if (!t.isNull(f) && t.asInt(f) == value) return;
    FAIL() << "no visible row holds " << value;
}

// Counts tableReset calls, which the table sends its observers when what a view shows has changed.
class CountingObserver : public TableObserver {
public:
    void tableReset() override { ++resets; }
    int resets = 0;
};

// --- appending ----------------------------------------------------------------------------------

TEST(RecordTableAppend, CutsTextsToTheFieldSizeInCharacters) {
    struct Case {
        TableSchema (*schema)();
        int field;
        const char* given;
        const char* stored;
    };
    // Widths shown by these cases: Proto keeps 5 characters, TOS 6, Curr 4 and HostName 31.
    // "рубль" keeps four letters although in UTF-8 they take eight bytes.
    const std::vector<Case> cases = {
        {logSchema, LogField::Proto, "TCP", "TCP"},
        {logSchema, LogField::Proto, "TCPUDP", "TCPUD"},
        {logSchema, LogField::TOS, "0x00000010", "0x0000"},
        {filterSchema, FilterField::Curr, "руб", "руб"},
        {filterSchema, FilterField::Curr, "рубль", "рубл"}, // four letters, not four bytes
        {resolvSchema, ResolvField::HostName, "host-name-that-is-longer-than-31-chars",
         "host-name-that-is-longer-than-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        auto t = openTable(c.schema());
        // The row ends at the field under test, so every field before it stays empty.
        std::vector<Cell> row(size_t(c.field) + 1);
        row[size_t(c.field)] = txt(c.given);
        t->appendRow(row);
        t->moveFirst();
        EXPECT_EQ(t->asText(c.field), c.stored);
    }
}

TEST(RecordTableAppend, RoundsDoublesHalfToEvenInto64BitFields) {
    // Exact halves go to the even neighbour in both signs, and anything off the half goes to the
    // nearer integer. 1e15 + 0.5 and 1e15 + 1.5 are exact doubles, so they round to 1e15 and 1e15
    // + 2 by the same rule.
    const std::vector<std::pair<double, int64_t>> cases = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {2.4999, 2},
        {2.5000001, 3},
        {7.0, 7},
        {4294967296.5, 4294967296},
        {1e15 + 0.5, 1000000000000000},
        {1e15 + 1.5, 1000000000000002},
    };
    auto t = openTable(logSchema());
    for (const auto& [given, stored] : cases)
        t->appendRow({Cell(), Cell(), Cell(), Cell(), Cell(), Cell(), dbl(given), dbl(given)});
    ASSERT_EQ(t->storedRows(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(t->intAt(RowId(i), LogField::Recv), cases[i].second);
        EXPECT_EQ(t->intAt(RowId(i), LogField::Send), cases[i].second);
    }
}

TEST(RecordTableAppend, ReadsPortTextsAsDecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<int64_t> stored; // nullopt: the field stays empty
        const char* failure;           // nullptr: no failure
    };
    // A port text must be all decimal digits and lie in 0 to 65535, and an empty text leaves the
    // field empty. Text that is not a number fails with one message, and a number out of range
    // fails with another that names the allowed range.
    const std::vector<Case> cases = {
        {"80", 80, nullptr},
        {"0", 0, nullptr},
        {"65535", 65535, nullptr},
        {"", std::nullopt, nullptr},
        {"http", std::nullopt, "'http' - неверное целое значение для поля 'Порт'"},
        {"client", std::nullopt, "'client' - неверное целое значение для поля 'Порт'"},
        {"12ab", std::nullopt, "'12ab' - неверное целое значение для поля 'Порт'"},
        {"65536", std::nullopt,
         "65536 - неверное значение для поля 'Порт'. Разрешенный диапазон - от 0 до 65535"},
        {"70000", std::nullopt,
         "70000 - неверное значение для поля 'Порт'. Разрешенный диапазон - от 0 до 65535"},
        {"-1", std::nullopt, "-1 - неверное значение для поля 'Порт'. Разрешенный диапазон - от 0 до 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto t = openTable(logSchema());
        // Stored before the failing append, to show that a refused row leaves earlier rows and
        // counts untouched.
        t->appendRow({dbl(1.0), num(10), num(53)}); // a row that must survive a failure untouched
        const std::string failure = storeFailure([&] {
            // The refused row also carries Src_port as text, so the successful cases check that
            // later text fields convert as well.
            t->appendRow({dbl(2.0), num(20), txt(c.text), num(30), txt("443")});
        });
        if (c.failure) {
            EXPECT_EQ(failure, c.failure);
            ASSERT_EQ(t->storedRows(), 1u);
            EXPECT_EQ(t->countRows(), 1u);
            EXPECT_EQ(t->intAt(0, LogField::Dst_port), 53);
            EXPECT_EQ(t->intAt(0, LogField::Dst_IP), 10);
            // Nothing of the refused row lingers to be picked up by the next one.
            t->appendRow({dbl(3.0), num(40)});
            ASSERT_EQ(t->storedRows(), 2u);
            EXPECT_EQ(t->realAt(1, LogField::Time), 3.0);
            EXPECT_EQ(t->intAt(1, LogField::Dst_IP), 40);
            EXPECT_TRUE(t->isNullAt(1, LogField::Dst_port));
            continue;
        }
        EXPECT_EQ(failure, "(no failure)");
        ASSERT_EQ(t->storedRows(), 2u);
        EXPECT_EQ(t->isNullAt(1, LogField::Dst_port), !c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(t->intAt(1, LogField::Dst_port), *c.stored);
        }
        EXPECT_EQ(t->intAt(1, LogField::Src_port), 443);
    }
}

// Two values for an eight-field schema: the rest are empty, reading "" through asText and 0
// through asInt.
TEST(RecordTableAppend, ShortValueListLeavesTheRemainingFieldsEmpty) {
    auto t = openTable(logSchema());
    t->appendRow({dbl(45000.5), num(167772161)});
    t->moveFirst();
    ASSERT_FALSE(t->atEnd());
    EXPECT_DOUBLE_EQ(t->asReal(LogField::Time), 45000.5);
    EXPECT_EQ(t->asInt(LogField::Dst_IP), 167772161);
    for (int f = LogField::Dst_port; f < LogField::Count; ++f) {
        SCOPED_TRACE(t->field(f).name);
        EXPECT_TRUE(t->isNull(f));
        EXPECT_EQ(t->asText(f), "");
    }
    EXPECT_EQ(t->asInt(LogField::Recv), 0); // an empty number reads as 0
}

TEST(RecordTableAppend, BadIntegerTextFailsWithTheFieldLabelAndStoresNothing) {
    // The filter-set table has hooks and a unique index, so its rows are stored through the edit buffer.
    auto t = openTable(filterSchema());
    // Counts completed stores: one for the first row and none for the refused one.
    int afterStores = 0;
    t->setBeforeStore([](RecordTable&) {});
    t->setAfterStore([&](RecordTable&) { ++afterStores; });
    t->appendRow(filterRow("first", 1));
    auto bad = filterRow("second", 2);
    bad[FilterField::Traf] = txt("x1");
    EXPECT_EQ(storeFailure([&] { t->appendRow(bad); }), "'x1' - неверное целое значение для поля 'Тип'");
    EXPECT_EQ(t->storedRows(), 1u);
    EXPECT_EQ(afterStores, 1);
    EXPECT_EQ(textsOf(*t, FilterField::Name), Texts{"first"});
}

// --- closed tables --------------------------------------------------------------------------------

TEST(RecordTableClosed, RowOperationsFailWithTheClosedTableText) {
    const std::vector<std::pair<const char*, std::function<void(RecordTable&)>>> operations = {
        {"moveFirst", [](RecordTable& t) { t.moveFirst(); }},
        {"moveNext", [](RecordTable& t) { t.moveNext(); }},
        {"movePrior", [](RecordTable& t) { t.movePrior(); }},
        {"moveLast", [](RecordTable& t) { t.moveLast(); }},
        {"countRows", [](RecordTable& t) { (void)t.countRows(); }},
        {"appendRow", [](RecordTable& t) { t.appendRow({dbl(1.0)}); }},
        {"deleteRow", [](RecordTable& t) { t.deleteRow(); }},
        {"editRow", [](RecordTable& t) { t.editRow(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        auto t = openTable(logSchema());
        t->appendRow({dbl(1.0), num(1)});
        t->close();
        // The init-capture is needed because a lambda cannot capture a structured binding before
        // C++20.
        EXPECT_EQ(storeFailure([&, &operation = operation] { operation(*t); }), store_text::kClosedDataset);
        // The failed operation left the stored row in place.
        EXPECT_EQ(t->storedRows(), 1u);

        // A table that was never opened fails the same way as one that was closed.
        RecordTable neverOpened(httpSchema());
        EXPECT_EQ(storeFailure([&, &operation = operation] { operation(neverOpened); }),
                  store_text::kClosedDataset);
    }
}

TEST(RecordTableClosed, ClearingWorksOnAClosedTableWhichThenOpensEmpty) {
    // Unlike the row operations above, clearRows does not fail on a closed table; the table stays
    // closed until open and then holds no rows.
    auto t = openTable(logSchema());
    for (int i = 0; i < 3; ++i)
        t->appendRow({dbl(i), num(i + 1)});
    t->close();
    EXPECT_EQ(storeFailure([&] { t->clearRows(); }), "(no failure)");
    EXPECT_FALSE(t->isOpen());
    t->open();
    EXPECT_EQ(t->countRows(), 0u);
    t->moveFirst();
    EXPECT_TRUE(t->atEnd());
}

// --- required and unique fields -------------------------------------------------------------------

TEST(RecordTableRequired, PostingAHostNameRowWithoutANameFails) {
    // insertRow, setField and postRow go through the edit buffer, where the required host name is
    // checked at post time; both no value and an empty text count as missing.
    auto t = openTable(resolvSchema());
    t->insertRow();
    t->setField(ResolvField::IP, num(167772161));
    EXPECT_EQ(storeFailure([&] { t->postRow(); }), "Поле 'Имя хоста' должно иметь значение");
    // An empty name is no name either.
    t->setField(ResolvField::HostName, txt(""));
    EXPECT_EQ(storeFailure([&] { t->postRow(); }), "Поле 'Имя хоста' должно иметь значение");
    // cancelRow drops the pending insert, so nothing was stored.
    t->cancelRow();
    EXPECT_EQ(t->storedRows(), 0u);
    EXPECT_EQ(t->countRows(), 0u);

    // Emptying the name of a stored row is refused too, and the row keeps its name.
    appendResolv(*t, {{167772161, "gate"}});
    t->moveFirst();
    t->editRow();
    t->setNull(ResolvField::HostName);
    EXPECT_EQ(storeFailure([&] { t->postRow(); }), "Поле 'Имя хоста' должно иметь значение");
    t->cancelRow();
    EXPECT_EQ(textsOf(*t, ResolvField::HostName), Texts{"gate"});
}

TEST(RecordTableRequired, AppendingDoesNotCheckTheRequiredMark) {
    auto t = openTable(resolvSchema());
    // appendRow stores a row with no host name, so the required mark binds only posts through the
    // edit buffer.
    t->appendRow({num(167772161)});
    EXPECT_EQ(t->countRows(), 1u);
    EXPECT_EQ(textsOf(*t, ResolvField::HostName), Texts{kNullText});
}

TEST(RecordTableUnique, DuplicateFilterSetIdIsRefusedWhileUpkeepIsOn) {
    // With index upkeep on, the unique ID index refuses a duplicate from appendRow, from a posted
    // insert, and from an edit that takes another row's ID; an edit that keeps the row's own ID
    // does not clash with itself.
    auto t = openTable(filterSchema());
    t->appendRow(filterRow("one", 1));
    t->appendRow(filterRow("two", 2));

    EXPECT_EQ(storeFailure([&] { t->appendRow(filterRow("again", 1)); }), store_text::kDuplicate);
    EXPECT_EQ(t->storedRows(), 2u);

    t->insertRow();
    t->setField(FilterField::Name, txt("inserted"));
    t->setField(FilterField::ID, num(2));
    EXPECT_EQ(storeFailure([&] { t->postRow(); }), store_text::kDuplicate);
    t->cancelRow();

    // Changing a row's own ID to another row's is refused; keeping its own is fine.
    ASSERT_TRUE(t->seekKey({num(2)}));
    t->editRow();
    t->setField(FilterField::ID, num(1));
    EXPECT_EQ(storeFailure([&] { t->postRow(); }), store_text::kDuplicate);
    t->cancelRow();
    t->editRow();
    t->setField(FilterField::Name, txt("renamed"));
    EXPECT_EQ(storeFailure([&] { t->postRow(); }), "(no failure)");

    EXPECT_EQ(intsOf(*t, FilterField::ID), (Ints{1, 2}));
    EXPECT_EQ(textsOf(*t, FilterField::Name), (Texts{"one", "renamed"}));
}

TEST(RecordTableUnique, DuplicateIsAcceptedWhileUpkeepIsOff) {
    auto t = openTable(filterSchema());
    t->appendRow(filterRow("one", 1));
    // With upkeep off no uniqueness check runs, and rebuilding the indexes afterwards keeps both
    // rows with ID 1.
    t->setIndexUpkeep(false);
    EXPECT_EQ(storeFailure([&] { t->appendRow(filterRow("again", 1)); }), "(no failure)");
    t->setIndexUpkeep(true);
    t->rebuildIndexes();
    EXPECT_EQ(t->countRows(), 2u);
    EXPECT_EQ(intsOf(*t, FilterField::ID), (Ints{1, 1}));
}

TEST(RecordTableUnique, ABulkLoadKeepsTheFirstOfTheRowsThatShareAKey) {
    auto t = openTable(filterSchema());
    t->appendRow(filterRow("stored", 2));
    // While the load is active, posts skip the unique check. finish drops the later rows whose ID
    // is already taken, and here returns 2: "b" repeats the stored row's 2, and "c" repeats "a"'s
    // 1.
    RecordTable::BulkLoad bulk(*t);
    EXPECT_TRUE(t->loadingInBulk());
    for (auto [name, id] : {std::pair{"a", 1}, {"b", 2}, {"c", 1}, {"d", 3}}) {
        t->insertRow();
        t->setField(FilterField::Name, txt(name));
        t->setField(FilterField::ID, num(id));
        EXPECT_EQ(storeFailure([&] { t->postRow(); }), "(no failure)") << "checked when the load ends";
    }
    EXPECT_EQ(bulk.finish(), 2u);
    EXPECT_FALSE(t->loadingInBulk());
    // The walk follows ID order, since the unique index is current.
    EXPECT_EQ(textsOf(*t, FilterField::Name), (Texts{"a", "stored", "d"}));
    // After finish, duplicates are refused again.
    EXPECT_EQ(storeFailure([&] { t->appendRow(filterRow("again", 3)); }), store_text::kDuplicate);
}

// --- navigation ------------------------------------------------------------------------------------

TEST(RecordTableNavigation, WalksBothWaysAndStaysOnTheLastRowPastTheEnd) {
    auto t = openTable(dstSchema());
    // The destination summary table starts with no current index, so rows come in append order.
    appendSummary(*t, {{30, 1}, {10, 2}, {20, 3}});

    EXPECT_EQ(intsOf(*t, SumField::IP), (Ints{30, 10, 20})); // append order: no index is current
    t->moveFirst();
    EXPECT_EQ(t->asInt(SumField::IP), 30);
    t->moveNext();
    t->moveNext();
    EXPECT_EQ(t->asInt(SumField::IP), 20);
    EXPECT_FALSE(t->atEnd());
    t->moveNext();
    // Moving past the last row sets atEnd but leaves the last row current. movePrior from there
    // goes to the row before it, and from the first row it stays on the first without reaching the
    // end.
    EXPECT_TRUE(t->atEnd());
    EXPECT_EQ(t->asInt(SumField::IP), 20);
    t->movePrior();
    EXPECT_FALSE(t->atEnd());
    EXPECT_EQ(t->asInt(SumField::IP), 10);
    t->moveLast();
    EXPECT_FALSE(t->atEnd());
    EXPECT_EQ(t->asInt(SumField::IP), 20);
    t->moveFirst();
    t->movePrior();
    EXPECT_EQ(t->asInt(SumField::IP), 30);
    EXPECT_FALSE(t->atEnd());
}

// With no rows every move ends at the end, and reads give empty values: isNull true, 0 for an
// integer, "" for text.
TEST(RecordTableNavigation, EmptyTableIsAtEndAndReadsEmptyValues) {
    auto t = openTable(dstSchema());
    t->moveFirst();
    EXPECT_TRUE(t->atEnd());
    t->moveLast();
    EXPECT_TRUE(t->atEnd());
    t->moveNext();
    t->movePrior();
    EXPECT_TRUE(t->atEnd());
    EXPECT_EQ(t->countRows(), 0u);
    EXPECT_TRUE(t->isNull(SumField::SRecv));
    EXPECT_EQ(t->asInt(SumField::SRecv), 0);
    EXPECT_EQ(t->asText(SumField::IP), "");
}

TEST(RecordTableNavigation, CurrentRowHookSeesTheRowMovedTo) {
    auto t = openTable(filterSchema());
    for (int id : {3, 1, 2})
        t->appendRow(filterRow("f", id));
    std::vector<int64_t> seen;
    // The hook runs after each move with the new row current; the filter-set table walks in ID
    // order, so the appended IDs 3, 1, 2 are met as 1, 2, 3.
    t->setCurrentChanged([&](RecordTable& r) { seen.push_back(r.asInt(FilterField::ID)); });
    t->moveFirst();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1); // ID order: the unique index is current
    t->moveNext();
    EXPECT_EQ(seen.back(), 2);
    t->moveLast();
    EXPECT_EQ(seen.back(), 3);
    t->movePrior();
    EXPECT_EQ(seen.back(), 2);
}

TEST(RecordTableNavigation, WalkFromTheCurrentRowFollowsTheIndexAfterAppends) {
    auto t = openTable(resolvSchema());
    appendResolv(*t, {{10, "a"}, {20, "b"}, {30, "c"}});
    // The appends may shift which row is current, so the check below finds the current row's place
    // in address order and requires moveNext and movePrior to step to its neighbours there.
    ASSERT_TRUE(t->seekKey({num(20)}));
    appendResolv(*t, {{5, "before"}, {25, "between"}, {1, "first"}});

    const std::vector<int64_t> inOrder = {1, 5, 10, 20, 25, 30};
    const int64_t here = t->asInt(ResolvField::IP);
    const auto at = std::find(inOrder.begin(), inOrder.end(), here);
    ASSERT_NE(at, inOrder.end());
    t->moveNext();
    if (at + 1 == inOrder.end()) {
        EXPECT_TRUE(t->atEnd());
    } else {
        EXPECT_EQ(t->asInt(ResolvField::IP), *(at + 1));
        t->movePrior();
        EXPECT_EQ(t->asInt(ResolvField::IP), here);
    }

    // Deleting after further appends makes the row that follows in index order current.
    ASSERT_TRUE(t->seekKey({num(20)}));
    appendResolv(*t, {{22, "next"}, {2, "early"}});
    t->deleteRow();
    EXPECT_EQ(t->asInt(ResolvField::IP), 22);
    EXPECT_EQ(intsOf(*t, ResolvField::IP), (Ints{1, 2, 5, 10, 22, 25, 30}));
}

TEST(RecordTableNavigation, WalkFromAPostedRowFollowsTheIndexAfterAViewReadTheOrder) {
    auto t = openTable(resolvSchema());
    appendResolv(*t, {{10, "a"}, {30, "c"}});
    // The row posted through insertRow and postRow becomes current; building visibleRows in
    // between must not disturb moves from it in index order.
    t->insertRow();
    t->setField(ResolvField::IP, num(20));
    t->setField(ResolvField::HostName, txt("b"));
    t->postRow();
    EXPECT_EQ(t->asInt(ResolvField::IP), 20) << "the posted row is current";
    EXPECT_EQ(t->visibleRows().size(), 3u); // a view builds the order meanwhile
    t->moveNext();
    EXPECT_EQ(t->asInt(ResolvField::IP), 30);
    t->movePrior();
    t->movePrior();
    EXPECT_EQ(t->asInt(ResolvField::IP), 10);
}

// --- keys and orders ---------------------------------------------------------------------------------

TEST(RecordTableSeek, FindsOnTheCurrentIndexOrKeepsTheCurrentRow) {
    auto t = openTable(resolvSchema());
    // Appended as 30, 10, 20, the rows walk in address order, so their names come back a, b, c.
    appendResolv(*t, {{30, "c"}, {10, "a"}, {20, "b"}});
    EXPECT_EQ(textsOf(*t, ResolvField::HostName), (Texts{"a", "b", "c"}));

    EXPECT_TRUE(t->seekKey({num(20)}));
    EXPECT_EQ(t->asText(ResolvField::HostName), "b");
    // A key absent from the index returns false and leaves the current row where it was.
    EXPECT_FALSE(t->seekKey({num(25)}));
    EXPECT_EQ(t->asText(ResolvField::HostName), "b");
    EXPECT_TRUE(t->seekKey({num(30)}));
    EXPECT_EQ(t->asText(ResolvField::HostName), "c");
    t->moveNext();
    // The found row's place in index order counts for later moves: 30 is last, so moveNext reaches
    // the end.
    EXPECT_TRUE(t->atEnd()); // the found row took its place in the index order
}

TEST(RecordTableSeek, LeadingFieldsFindTheFirstRowOfTheirGroup) {
    // The price index orders by filter-set ID and then by start. A seek on the ID alone finds the
    // earliest start of set 2, 0.25 with price 2.0; a seek on ID and start finds the 0.50 row with
    // price 3.0.
    auto t = openTable(priceSchema());
    t->appendRow({num(2), dbl(0.50), dbl(0.75), dbl(3.0)});
    t->appendRow({num(1), dbl(0.00), dbl(0.50), dbl(1.0)});
    t->appendRow({num(2), dbl(0.25), dbl(0.50), dbl(2.0)});
    EXPECT_TRUE(t->seekKey({num(2)}));
    EXPECT_DOUBLE_EQ(t->asReal(PriceField::Price), 2.0);
    EXPECT_TRUE(t->seekKey({num(2), dbl(0.50)}));
    EXPECT_DOUBLE_EQ(t->asReal(PriceField::Price), 3.0);
}

TEST(RecordTableUseIndex, SelectsAnIndexByNameInAnyLetterCase) {
    for (const char* name : {"DstIPIndex", "dstipindex", "DSTIPINDEX", "dStIpInDeX"}) {
        SCOPED_TRACE(name);
        auto t = openTable(dstSchema());
        appendSummary(*t, {{3, 30}, {1, 10}, {2, 20}});
        t->moveFirst(); // address 3, first in append order
        // Address 3, first in append order, is last in address order, so after the switch
        // movePrior gives 2.
        t->useIndex(name);
        EXPECT_EQ(t->asInt(SumField::IP), 3); // the current row stays current...
        t->movePrior();
        EXPECT_EQ(t->asInt(SumField::IP), 2); // ...at its place in the new order
        EXPECT_EQ(intsOf(*t, SumField::IP), (Ints{1, 2, 3}));
    }
}

TEST(RecordTableUseIndex, UnknownNameChangesNothing) {
    // Names that are not this table's index, a prefix of it included, leave the append order, the
    // current row and any active sort as they were.
    for (const char* name : {"NoSuchIndex", "", "DstIP", "srcIPIndex"}) {
        SCOPED_TRACE(name);
        auto t = openTable(dstSchema());
        appendSummary(*t, {{3, 30}, {1, 10}, {2, 20}});
        moveToValue(*t, SumField::IP, 1);
        t->useIndex(name);
        EXPECT_EQ(t->asInt(SumField::IP), 1);
        t->moveNext();
        EXPECT_EQ(t->asInt(SumField::IP), 2);
        EXPECT_EQ(intsOf(*t, SumField::IP), (Ints{3, 1, 2}));

        t->sortByField(SumField::SRecv, true);
        t->useIndex(name);
        EXPECT_EQ(intsOf(*t, SumField::SRecv), (Ints{30, 20, 10}));
    }
}

// Ascending puts empty values first, then numbers from low to high, negatives included; descending
// is the exact reverse here because no two values tie.
TEST(RecordTableSort, OrdersNumbersBothWaysWithEmptyValuesFirst) {
    auto t = openTable(srcSchema());
    appendSummary(*t, {{1, 500}, {2, std::nullopt}, {3, 20}, {4, 7000}, {5, std::nullopt}, {6, -3}});
    t->sortByField(SumField::SRecv, false);
    EXPECT_EQ(intsOf(*t, SumField::SRecv), (Ints{std::nullopt, std::nullopt, -3, 20, 500, 7000}));
    t->sortByField(SumField::SRecv, true);
    EXPECT_EQ(intsOf(*t, SumField::SRecv), (Ints{7000, 500, 20, -3, std::nullopt, std::nullopt}));
}

// Sorting picks its way by the keys (already in order, in the opposite order, narrow enough for a
// radix sort, or compared): every way must give the order a stable sort gives, empty values lowest.
TEST(RecordTableSort, EveryKindOfColumnSortsLikeAStableSort) {
    struct Case {
        const char* what;
        int64_t low, high; // value range
        int nullEvery;     // every n-th row empty; 0 for none
        int presorted;     // 0 random, 1 ascending, -1 descending
    };
    const std::vector<Case> cases = {
        {"few values, many ties", 0, 9, 7, 0},
        {"byte counts", 0, int64_t(1) << 28, 0, 0},
        {"negative and positive", -100000, 100000, 5, 0},
        {"wider than 32 bits", -(int64_t(1) << 40), int64_t(1) << 40, 11, 0},
        {"already ascending", 0, 50, 0, 1},
        {"descending with ties", 0, 50, 0, -1},
        {"one value", 42, 42, 0, 0},
    };
    // Fixed seed, so the 3000 values of each case are the same on every run; next steps a 64-bit
    // linear congruential sequence and drops its low 17 bits.
    uint64_t seed = 12345;
    const auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 17;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::optional<int64_t>> values;
        for (int i = 0; i < 3000; ++i) {
            // The range is inclusive, so "one value", with low and high both 42, gives 42 every
            // time.
            const int64_t v = c.low + int64_t(next() % uint64_t(c.high - c.low + 1));
            values.push_back(c.nullEvery && i % c.nullEvery == 0 ? std::nullopt : std::optional(v));
        }
        if (c.presorted != 0) {
            // std::optional orders an empty value below any number, which matches the table's
            // empty-first rule for the presorted cases.
            std::stable_sort(values.begin(), values.end());
            if (c.presorted < 0) std::reverse(values.begin(), values.end());
        }
        // Each value goes once into an integer column, SRecv, and once into a real column,
        // LastDay, the fifth summary field. The address field holds the row's index, so
        // visibleRows can be compared with RowIds directly.
        auto ints = openTable(srcSchema());
        auto reals = openTable(srcSchema());
        for (size_t i = 0; i < values.size(); ++i) {
            ints->appendRow({num(int64_t(i)), values[i] ? num(*values[i]) : Cell()});
            reals->appendRow(
                {num(int64_t(i)), Cell(), Cell(), Cell(), values[i] ? dbl(double(*values[i])) : Cell()});
        }
        for (bool descending : {false, true}) {
            std::vector<RowId> expected(values.size());
            std::iota(expected.begin(), expected.end(), RowId(0));
            // Empty values sort as INT64_MIN, below anything the ranges above produce.
            const auto key = [&](RowId r) { return values[r] ? *values[r] : INT64_MIN; };
            std::stable_sort(expected.begin(), expected.end(), [&](RowId a, RowId b) {
                // Descending swaps the comparison but stays stable, so rows with equal keys keep
                // append order rather than reversing it.
                return descending ? key(b) < key(a) : key(a) < key(b);
            });
            ints->sortByField(SumField::SRecv, descending);
            EXPECT_EQ(ints->visibleRows(), expected) << "integers, descending " << descending;
            reals->sortByField(SumField::LastDay, descending);
            EXPECT_EQ(reals->visibleRows(), expected) << "dates, descending " << descending;
        }
    }
}

TEST(RecordTableSort, ComparesTextsWithoutLetterCase) {
    struct Case {
        const char* what;
        std::vector<const char*> names;
        Texts ascending;
    };
    // Cyrillic must compare without case too, so "Банан" sits between "арбуз" and "вакса";
    // "alpha2" follows "Alpha" because a prefix sorts first.
    const std::vector<Case> cases = {
        {"latin",
         {"beta", "Alpha", nullptr, "GAMMA", "alpha2"},
         {kNullText, "Alpha", "alpha2", "beta", "GAMMA"}},
        {"cyrillic",
         {"яблоко", "Банан", "арбуз", "Вишня", "вакса", nullptr},
         {kNullText, "арбуз", "Банан", "вакса", "Вишня", "яблоко"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = openTable(resolvSchema());
        // Addresses count down from 100, so each row has its own address and append order is not
        // alphabetical.
        int64_t ip = 100;
        for (const char* name : c.names)
            t->appendRow({num(ip--), name ? txt(name) : Cell()});
        t->sortByField(ResolvField::HostName, false);
        EXPECT_EQ(textsOf(*t, ResolvField::HostName), c.ascending);
        t->sortByField(ResolvField::HostName, true);
        EXPECT_EQ(textsOf(*t, ResolvField::HostName), Texts(c.ascending.rbegin(), c.ascending.rend()));
    }
}

TEST(RecordTableSort, ReplacesTheCurrentIndexUntilUseIndexSelectsOne) {
    auto t = openTable(priceSchema());
    t->appendRow({num(2), dbl(0.5), dbl(0.6), dbl(1.5)});
    t->appendRow({num(1), dbl(0.0), dbl(0.5), dbl(9.0)});
    t->appendRow({num(3), dbl(0.0), dbl(1.0), dbl(0.25)});
    // Before any sort the price table walks by its ID index, so set 1 with price 9.0 comes first.
    EXPECT_EQ(realsOf(*t, PriceField::Price), (std::vector<double>{9.0, 1.5, 0.25}));

    t->sortByField(PriceField::Price, false);
    EXPECT_EQ(realsOf(*t, PriceField::Price), (std::vector<double>{0.25, 1.5, 9.0}));
    t->sortByField(PriceField::BPer, true); // a later sort replaces the earlier one
    EXPECT_EQ(realsOf(*t, PriceField::BPer), (std::vector<double>{0.5, 0.0, 0.0}));
    // Selecting the ID index by a lower-case name drops the sort and restores ID order.
    t->useIndex("mpriceidindex");
    EXPECT_EQ(realsOf(*t, PriceField::Price), (std::vector<double>{9.0, 1.5, 0.25}));
}

TEST(RecordTableKeyRange, ShowsOnlyThePricesOfOneFilterSetInStartOrder) {
    auto t = openTable(priceSchema());
    // Six prices over sets 1 to 3, appended out of order; each ends 0.1 after it starts, and its
    // price equals its set ID.
    const std::vector<std::pair<int64_t, double>> rows = {
        {2, 0.50}, {1, 0.25}, {2, 0.00}, {3, 0.10}, {2, 0.75}, {1, 0.00},
    };
    for (const auto& [id, start] : rows)
        t->appendRow({num(id), dbl(start), dbl(start + 0.1), dbl(id)});

    const std::vector<std::pair<int64_t, std::vector<double>>> cases = {
        {2, {0.00, 0.50, 0.75}},
        {1, {0.00, 0.25}},
        {3, {0.10}},
        {9, {}},
    };
    for (const auto& [id, starts] : cases) {
        SCOPED_TRACE(id);
        // Low and high keys are both the set ID, so only that set's rows show, ordered by start.
        // Set 9 has none, so the walk is empty and moveFirst ends at the end.
        t->setKeyRange({num(id)}, {num(id)});
        EXPECT_EQ(t->countRows(), starts.size());
        EXPECT_EQ(realsOf(*t, PriceField::BPer), starts);
        EXPECT_EQ(intsOf(*t, PriceField::IDFilter), Ints(starts.size(), id));
        t->moveFirst();
        EXPECT_EQ(t->atEnd(), starts.empty());
    }

    // A row added inside the range shows in its place.
    t->setKeyRange({num(2)}, {num(2)});
    // The set 2 row at 0.30 shows between 0.00 and 0.50; the set 1 row is stored but outside the
    // range.
    t->appendRow({num(2), dbl(0.30), dbl(0.4), dbl(2)});
    t->appendRow({num(1), dbl(0.30), dbl(0.4), dbl(1)});
    EXPECT_EQ(realsOf(*t, PriceField::BPer), (std::vector<double>{0.00, 0.30, 0.50, 0.75}));

    t->clearKeyRange();
    // Without the range all eight rows show, in set order and then start order.
    EXPECT_EQ(t->countRows(), rows.size() + 2);
    EXPECT_EQ(intsOf(*t, PriceField::IDFilter), (Ints{1, 1, 1, 2, 2, 2, 2, 3}));
}

// --- row filter ------------------------------------------------------------------------------------

TEST(RecordTableRowFilter, CountingAndNavigationSeeOnlyAcceptedRows) {
    auto t = openTable(logSchema());
    const std::vector<std::pair<const char*, int64_t>> rows = {
        {"TCP", 1}, {"UDP", 2}, {"TCP", 3}, {"ICMP", 4}, {"UDP", 5}, {"TCP", 6}, {"UDP", 7},
    };
    for (const auto& [proto, recv] : rows)
        t->appendRow({dbl(1.0), num(1), num(80), num(2), num(1024), txt(proto), num(recv)});
    std::string wanted = "TCP";
    // The callback reads wanted by reference, so changing it changes which rows are accepted, but
    // only once refreshView runs.
    t->setFilterCallback(
        [&](const RecordTable& table, RowId row) { return table.textAt(row, LogField::Proto) == wanted; });

    EXPECT_EQ(t->countRows(), rows.size()); // the callback is not asked while the filter is off
    t->setRowFilter(true);
    EXPECT_EQ(t->countRows(), 3u);
    EXPECT_EQ(intsOf(*t, LogField::Recv), (Ints{1, 3, 6}));
    t->moveLast();
    EXPECT_EQ(t->asInt(LogField::Recv), 6);
    t->movePrior();
    EXPECT_EQ(t->asInt(LogField::Recv), 3);

    CountingObserver observer;
    observer.observe(*t);
    wanted = "UDP";
    // The table cannot notice that the captured text changed, so refreshView reapplies the filter
    // and tells observers with a reset.
    t->refreshView();
    EXPECT_GE(observer.resets, 1);
    EXPECT_EQ(t->countRows(), 3u);
    EXPECT_EQ(intsOf(*t, LogField::Recv), (Ints{2, 5, 7}));
    wanted = "ICMP";
    t->refreshView();
    EXPECT_EQ(intsOf(*t, LogField::Recv), (Ints{4}));
    observer.stopObserving();

    // With the filter off, all seven rows count again.
    t->setRowFilter(false);
    EXPECT_EQ(t->countRows(), rows.size());
}

// --- display suspension ------------------------------------------------------------------------------

TEST(RecordTableDisplay, SuspensionsNestAndTheOutermostResumeNotifiesOnce) {
    auto t = openTable(logSchema());
    CountingObserver observer;
    observer.observe(*t);

    t->appendRow({dbl(1.0)});
    EXPECT_GE(observer.resets, 1); // a change is seen at once while not suspended
    observer.resets = 0;

    // Suspensions count up: the four changes made while suspended tell nobody, the inner resume
    // still tells nobody, and only the outermost resume sends one reset.
    t->suspendDisplay();
    t->suspendDisplay();
    t->appendRow({dbl(2.0)});
    t->sortByField(LogField::Time, true);
    t->clearRows();
    t->appendRow({dbl(3.0)});
    EXPECT_EQ(observer.resets, 0);
    t->resumeDisplay();
    EXPECT_EQ(observer.resets, 0);
    t->resumeDisplay();
    EXPECT_EQ(observer.resets, 1);

    // Resuming a table that is not suspended does nothing, and does not spoil the next suspension.
    t->resumeDisplay();
    EXPECT_EQ(observer.resets, 1);
    t->suspendDisplay();
    t->appendRow({dbl(4.0)});
    EXPECT_EQ(observer.resets, 1);
    t->resumeDisplay();
    EXPECT_EQ(observer.resets, 2);
}

TEST(RecordTableDisplay, ASuspendedTableIsStaleOnlyOnceItChanged) {
    // displayStale is true only after a change to rows while suspended. A suspension alone or a
    // move does not count, a clear does, and resuming ends it.
    auto t = openTable(logSchema());
    t->appendRow({dbl(1.0)});
    t->suspendDisplay();
    EXPECT_FALSE(t->displayStale()) << "what a view read still matches";
    t->moveFirst();
    EXPECT_FALSE(t->displayStale()) << "moving the current row changes no row";
    t->clearRows();
    EXPECT_TRUE(t->displayStale());
    t->resumeDisplay();
    EXPECT_FALSE(t->displayStale());
}

TEST(RecordTableObservers, EitherSideMayGoFirst) {
    struct GoneObserver : CountingObserver {
        void tableGone() override { ++gone; }
        int gone = 0;
    };
    // An observer that goes first detaches itself, so the table's next change reaches only the one
    // still alive. A table that goes first calls tableGone on its observers and leaves
    // observedTable null.
    GoneObserver outlives;
    {
        auto t = openTable(logSchema());
        outlives.observe(*t);
        {
            GoneObserver shortLived;
            shortLived.observe(*t);
        }
        t->appendRow({dbl(1.0)}); // tells only the observer that is still there
        EXPECT_EQ(outlives.resets, 1);
        EXPECT_EQ(outlives.observedTable(), t.get());
    }
    EXPECT_EQ(outlives.observedTable(), nullptr);
    EXPECT_EQ(outlives.gone, 1);
}

TEST(RecordTableObservers, AnObserverLetGoWhileOthersAreToldIsNotTold) {
    auto t = openTable(logSchema());
    CountingObserver second;
    struct Dropping : CountingObserver {
        CountingObserver* other = nullptr;
        // It lets go of second while being told, and second, which started observing later, is
        // then not told in that round.
        void tableReset() override {
            CountingObserver::tableReset();
            other->stopObserving();
        }
    } first;
    first.other = &second;
    first.observe(*t);
    second.observe(*t);
    t->appendRow({dbl(1.0)});
    EXPECT_EQ(first.resets, 1);
    EXPECT_EQ(second.resets, 0);
    // Observing another table lets go of the first one.
    auto other = openTable(logSchema());
    first.observe(*other);
    t->appendRow({dbl(2.0)});
    // After observing other, first hears nothing more from t, only from other.
    EXPECT_EQ(first.resets, 1);
    other->appendRow({dbl(3.0)});
    EXPECT_EQ(first.resets, 2);
}

// --- editing -----------------------------------------------------------------------------------------

TEST(RecordTableEdit, PostStoresAndCancelAbandonsTheChange) {
    auto t = openTable(dstSchema());
    appendSummary(*t, {{1, 10}, {2, 20}, {3, 30}});
    moveToValue(*t, SumField::IP, 2);

    // The edit is readable at once through the current row, and postRow stores it with the same
    // row still current; cancelRow later restores the stored 99.
    t->editRow();
    t->setField(SumField::SRecv, num(99));
    EXPECT_EQ(t->asInt(SumField::SRecv), 99); // the edit is visible before it is stored
    t->postRow();
    EXPECT_EQ(t->asInt(SumField::IP), 2);

    t->editRow();
    t->setField(SumField::SRecv, num(-5));
    t->cancelRow();
    EXPECT_EQ(t->asInt(SumField::SRecv), 99);

    EXPECT_EQ(intsOf(*t, SumField::SRecv), (Ints{10, 99, 30}));
    EXPECT_EQ(t->storedRows(), 3u);
}

TEST(RecordTableEdit, DeleteMakesTheFollowingRowCurrent) {
    // For each schema, the row after the deleted one in the table's order becomes current, or the
    // row before it when the last row goes; dst rows follow append order and resolv rows address
    // order.
    struct Case {
        const char* what;
        TableSchema (*schema)();
        int64_t deleted;
        int64_t current;
        Ints remaining;
    };
    // Rows are appended with addresses 30, 10, 20, 40.
    const std::vector<Case> cases = {
        {"append order, middle", dstSchema, 10, 20, {30, 20, 40}},
        {"append order, first", dstSchema, 30, 10, {10, 20, 40}},
        {"append order, last", dstSchema, 40, 20, {30, 10, 20}},
        {"index order, middle", resolvSchema, 20, 30, {10, 30, 40}},
        {"index order, first", resolvSchema, 10, 20, {20, 30, 40}},
        {"index order, last", resolvSchema, 40, 30, {10, 20, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = openTable(c.schema());
        // Only field 0, the address in both schemas, gets a value; appendRow skips the resolv
        // table's required host-name check.
        for (int64_t ip : {30, 10, 20, 40})
            t->appendRow({num(ip)});
        moveToValue(*t, 0, c.deleted);
        t->deleteRow();
        ASSERT_FALSE(t->atEnd());
        EXPECT_EQ(t->asInt(0), c.current);
        EXPECT_EQ(intsOf(*t, 0), c.remaining);
    }

    auto t = openTable(dstSchema());
    appendSummary(*t, {{1, 1}});
    t->moveFirst();
    // Deleting the only row leaves the table empty and at its end.
    t->deleteRow();
    EXPECT_TRUE(t->atEnd());
    EXPECT_EQ(t->countRows(), 0u);
}

TEST(RecordTableEdit, StoreHooksRunAroundEveryWayOfStoring) {
    const std::vector<std::pair<const char*, std::function<void(RecordTable&)>>> stores = {
        {"append", [](RecordTable& t) { t.appendRow(filterRow("new", 5)); }},
        {"insert",
         [](RecordTable& t) {
             t.insertRow();
             t.setField(FilterField::Name, txt("new"));
             t.setField(FilterField::ID, num(5));
             t.postRow();
         }},
        {"edit",
         [](RecordTable& t) {
             ASSERT_TRUE(t.seekKey({num(1)}));
             t.editRow();
             t.setField(FilterField::ID, num(5));
             t.postRow();
         }},
    };
    for (const auto& [what, store] : stores) {
        SCOPED_TRACE(what);
        auto t = openTable(filterSchema());
        t->appendRow(filterRow("old", 1));
        std::vector<std::string> calls;
        // The before hook sees the row as it will be stored, with ID 5 already in place, and may
        // still change it: the Traf it sets is what gets stored.
        t->setBeforeStore([&](RecordTable& r) {
            calls.push_back("before " + r.asText(FilterField::ID));
            r.setField(FilterField::Traf, num(7)); // the hook may still change the row
        });
        t->setAfterStore([&](RecordTable& r) { calls.push_back("after " + r.asText(FilterField::ID)); });
        // Append, posted insert and posted edit each run the before hook and then the after hook
        // once.
        store(*t);
        EXPECT_EQ(calls, (std::vector<std::string>{"before 5", "after 5"}));
        ASSERT_TRUE(t->seekKey({num(5)}));
        EXPECT_EQ(t->asInt(FilterField::Traf), 7);
    }
}

TEST(RecordTableEdit, ThrowingBeforeStoreHookLeavesTheTableUnchanged) {
    const std::vector<std::pair<const char*, std::function<void(RecordTable&)>>> stores = {
        {"append", [](RecordTable& t) { t.appendRow(filterRow("new", 5)); }},
        {"insert",
         [](RecordTable& t) {
             t.insertRow();
             t.setField(FilterField::ID, num(5));
             t.postRow();
         }},
        {"edit",
         [](RecordTable& t) {
             t.moveFirst();
             t.editRow();
             t.setField(FilterField::Name, txt("changed"));
             t.setField(FilterField::ID, num(5));
             t.postRow();
         }},
    };
    for (const auto& [what, store] : stores) {
        SCOPED_TRACE(what);
        auto t = openTable(filterSchema());
        t->appendRow(filterRow("old", 1));
        int afterStores = 0;
        // A throwing before hook aborts the store and its StoreError reaches the caller; the after
        // hook never runs.
        t->setBeforeStore([](RecordTable&) { throw StoreError("refused"); });
        t->setAfterStore([&](RecordTable&) { ++afterStores; });
        EXPECT_EQ(storeFailure([&, &store = store] { store(*t); }), "refused");
        // Drops any pending insert or edit the refused post left open, so the checks read stored
        // rows only.
        t->cancelRow();
        EXPECT_EQ(afterStores, 0);
        EXPECT_EQ(t->storedRows(), 1u);
        EXPECT_EQ(textsOf(*t, FilterField::Name), Texts{"old"});
        EXPECT_EQ(intsOf(*t, FilterField::ID), Ints{1});
    }
}

TEST(RecordTableEdit, WideValueWrittenLateKeepsTheOtherRows) {
    // Writing 2^40 into a column that held only small values must not disturb the other rows, the
    // empty one included.
    auto t = openTable(srcSchema());
    appendSummary(*t, {{1, 5}, {2, -7}, {3, std::nullopt}, {4, 100}});
    moveToValue(*t, SumField::IP, 2);
    t->editRow();
    t->setField(SumField::SRecv, num(int64_t(1) << 40));
    t->postRow();
    EXPECT_EQ(intsOf(*t, SumField::SRecv), (Ints{5, int64_t(1) << 40, std::nullopt, 100}));
}

// --- positions ---------------------------------------------------------------------------------------

TEST(RecordTablePosition, RestoreMakesTheSavedRowCurrentAgain) {
    auto t = openTable(resolvSchema());
    appendResolv(*t, {{30, "c"}, {10, "a"}, {20, "b"}});
    ASSERT_TRUE(t->seekKey({num(20)}));
    // The appends of 15 and 5 and the moves after the save do not change which row restorePosition
    // makes current; movePrior then goes to 15, its new neighbour in address order.
    const RowId saved = t->savePosition();
    t->moveFirst();
    appendResolv(*t, {{15, "between"}, {5, "before"}}); // rows added meanwhile shift its place
    t->moveLast();
    t->restorePosition(saved);
    EXPECT_EQ(t->asText(ResolvField::HostName), "b");
    t->movePrior();
    EXPECT_EQ(t->asText(ResolvField::HostName), "between");
}

// --- scale -------------------------------------------------------------------------------------------

TEST(RecordTableScale, ManyRowsWithLateWideValuesReadBackExactly) {
    // 300000 rows, so values past 32 bits first appear only after 280000 rows are stored.
    constexpr int64_t kRows = 300000;
    // Received: every fifth empty, small at first, then past 2^31 (and below -2^31) near the end.
    auto recv = [](int64_t i) -> std::optional<int64_t> {
        if (i % 5 == 0) return std::nullopt;
        if (i < 280000) return i * 3;
        if (i < 290000) return (int64_t(1) << 31) + i; // the first values past 2^31 widen the column
        // From row 290000 on, even rows go below -2^35 and odd rows above 2^40.
        if (i % 2 == 0) return -(int64_t(1) << 35) - i;
        return (int64_t(1) << 40) + i * 1000003;
    };
    // Sent: no empty values until late, then every other one; byte-sized values throughout.
    auto send = [](int64_t i) -> std::optional<int64_t> {
        if (i >= 200000 && i % 2 == 0) return std::nullopt;
        return i % 100;
    };

    // The two ways of loading many rows: one append per row, and the batch the log readers use.
    const std::vector<std::pair<const char*, std::function<void(RecordTable&)>>> loaders = {
        {"appendRow",
         [&](RecordTable& t) {
             for (int64_t i = 0; i < kRows; ++i) {
                 const auto r = recv(i), s = send(i);
                 t.appendRow({dbl(double(i)), num(i + 1), Cell(), Cell(), Cell(), Cell(),
                              r ? num(*r) : Cell(), s ? num(*s) : Cell()});
             }
         }},
        {"batch",
         [&](RecordTable& t) {
             // Fields not set for a row stay empty, which gives the empty Recv and Send values
             // that recv and send call for.
             RowBatch batch(t);
             for (int64_t i = 0; i < kRows; ++i) {
                 batch.setReal(LogField::Time, double(i));
                 batch.setInt(LogField::Dst_IP, i + 1);
                 if (const auto r = recv(i)) batch.setInt(LogField::Recv, *r);
                 if (const auto s = send(i)) batch.setInt(LogField::Send, *s);
                 batch.endRow();
             }
         }},
    };
    for (const auto& [what, load] : loaders) {
        SCOPED_TRACE(what);
        auto t = openTable(logSchema());
        // Loading runs with index upkeep off and the display suspended; the indexes are rebuilt at
        // the end, before the seek.
        t->setIndexUpkeep(false);
        t->suspendDisplay();
        load(*t);
        t->resumeDisplay();
        ASSERT_EQ(t->storedRows(), size_t(kRows));
        ASSERT_EQ(t->countRows(), size_t(kRows));

        int64_t i = 0;
        int mismatches = 0;
        // Reads every row back in order and stops after ten mismatches, so a broken load does not
        // flood the output.
        for (t->moveFirst(); !t->atEnd() && mismatches < 10; t->moveNext(), ++i) {
            const auto r = intOf(*t, LogField::Recv);
            const auto s = intOf(*t, LogField::Send);
            if (r != recv(i) || s != send(i) || t->asInt(LogField::Dst_IP) != i + 1 ||
                t->asReal(LogField::Time) != double(i)) {
                ++mismatches;
                ADD_FAILURE() << "row " << i << ": received " << r.value_or(-1) << ", sent "
                              << s.value_or(-1);
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(i, kRows);

        // Rows fetched together in a scattered order read as they read one by one, wide values
        // kept aside included.
        std::vector<RowId> scattered;
        // Every seventh row number, times 7919 and taken modulo the row count, gives rows spread
        // over the whole table out of order.
        for (RowId r = 0; r < RowId(kRows); r += 7)
            scattered.push_back(RowId((uint64_t(r) * 7919) % uint64_t(kRows)));
        std::vector<int64_t> received(scattered.size());
        std::vector<double> times(scattered.size());
        // gatherInts and gatherReals read many rows at once into the given arrays; an empty Recv
        // reads as 0, hence value_or(0) below.
        t->columns().gatherInts(LogField::Recv, scattered.data(), scattered.size(), received.data());
        t->columns().gatherReals(LogField::Time, scattered.data(), scattered.size(), times.data());
        for (size_t k = 0; k < scattered.size(); ++k) {
            ASSERT_EQ(received[k], recv(scattered[k]).value_or(0)) << "row " << scattered[k];
            ASSERT_EQ(times[k], double(scattered[k])) << "row " << scattered[k];
        }

        t->setIndexUpkeep(true);
        t->rebuildIndexes();
        t->useIndex("dstIPIndex");
        // Dst_IP is the row index plus one, so address 299999 is row 299998. Row 299998 is even,
        // not a multiple of 5 and past 290000, so its received value is -(2^35) - 299998.
        ASSERT_TRUE(t->seekKey({num(299999)}));
        EXPECT_EQ(t->asInt(LogField::Recv), *recv(299998));
    }
}

} // namespace
} // namespace vdx::test
