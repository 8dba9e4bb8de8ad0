/*
 * Tests the comma-separated table files of three schemas (filter sets, prices, host names) and the
 * TableFileStore that opens them and saves them on exit. Each test makes rows in a RecordTable, or
 * writes raw bytes with writeFileBytes, then checks the saved bytes or the rows loaded back. Rows
 * are compared as described text, so nulls, empty texts and the value kinds stay apart. The suites
 * check, in turn: byte-exact output; escaping and number formats; lenient line splitting; how a
 * bad value or a refused row ends or skips the read; backups and temporary files; and the store's
 * choices when a file was changed elsewhere or read in part.
 */
#include "config/table_file.h"
#include "log_fixture.h"
#include "tables/datetime.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace vdx::test {
namespace {

namespace fs = std::filesystem;

// Column titles and words of the examples in Windows-1251.
const std::string kName1251 = "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5";                      // Название
const std::string kPath1251 = "\xCB\xEE\xEA\xE0\xEB\xFC\xED\xFB\xE9 \xEF\xF3\xF2\xFC"; // Локальный путь
const std::string kRemote1251 =
    "\xD3\xE4\xE0\xEB\xE5\xED\xED\xFB\xE9 \xEA\xE0\xF2\xE0\xEB\xEE\xE3"; // Удаленный каталог
const std::string kKind1251 = "\xD2\xE8\xEF";                            // Тип
const std::string kFrom1251 = "\xD1";                                    // С
const std::string kTo1251 = "\xC4\xEE";                                  // До
const std::string kPrice1251 = "\xD1\xF2\xEE\xE8\xEC\xEE\xF1\xF2\xFC 1 \xCC\xE1"; // Стоимость 1 Мб
const std::string kHost1251 = "\xC8\xEC\xFF \xF5\xEE\xF1\xF2\xE0";                // Имя хоста
const std::string kAddress1251 = "IP \xE0\xE4\xF0\xE5\xF1";                       // IP адрес

// Eleven quoted titles, each followed by a comma, the last one included, then CRLF. Every data
// line the writer makes has the same shape: one comma after every field.
const std::string kFilterHeader = "\"" + kName1251 + "\",\"Mask\",\"" + kPath1251 +
                                  "\",\"DB\",\"HostMask\",\"HostPath\",\"HostDB\",\"" + kRemote1251 +
                                  "\",\"ID\",\"" + kKind1251 + "\",\"Curr\",\r\n";
// Four titles in the order IDFilter, BPer, EPer, Price. The expected data lines below rely on this
// order when they leave empty fields between commas.
const std::string kPriceHeader =
    "\"IDFilter\",\"" + kFrom1251 + "\",\"" + kTo1251 + "\",\"" + kPrice1251 + "\",\r\n";
const std::string kResolvHeader = "\"IP\",\"" + kHost1251 + "\",\"fromHttp\",\"" + kAddress1251 + "\",\r\n";

// What describe returns for a null cell. It differs from "''", which stands for a stored empty
// text.
constexpr const char* kNull = "<null>";

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable buffer. It throws
    // when no folder can be made, so a test never runs in a shared location.
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "vdx-tablefile-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    // The error_code overload keeps the destructor from throwing, even when a test leaves a folder
    // or an odd file behind.
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Copying is deleted so that two objects never remove the same folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path() const { return m_path.string(); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// A table must be opened before rows are inserted or loaded. AClosedTableWritesNothing shows that
// saving a table that was never opened writes nothing.
std::unique_ptr<RecordTable> openTable(TableSchema schema) {
    auto table = std::make_unique<RecordTable>(std::move(schema));
    table->open();
    return table;
}

// A value of a stored cell as text that tells nulls, empty texts and the kinds apart.
std::string describe(const RecordTable& t, RowId row, int f) {
    // Nulls are checked first, so the switch only formats stored values.
    if (t.isNullAt(row, f)) return kNull;
    switch (t.field(f).type) {
    case FieldType::Text:
        return "'" + std::string(t.textAt(row, f)) + "'";
    case FieldType::Bool:
        return t.boolAt(row, f) ? "True" : "False";
    case FieldType::Double:
    // Times and dates are stored as doubles, so they are printed like Double values.
    case FieldType::Time:
    case FieldType::Date:
    case FieldType::DateTime: {
        char buf[40];
        // %.17g shows enough digits to tell any two doubles apart. A value that reads back one
        // unit off in the last place therefore makes the rows differ.
        std::snprintf(buf, sizeof buf, "%.17g", t.realAt(row, f));
        return buf;
    }
    default:
        // Integer kinds and any other kind fall through to intAt.
        return std::to_string(t.intAt(row, f));
    }
}

using Rows = std::vector<std::vector<std::string>>;

// Every visible row in the table's order, every field described.
Rows rowsOf(const RecordTable& t) {
    Rows rows;
    // Only visible rows are listed, in the table's current order, so hidden rows and order changes
    // affect the comparisons.
    for (RowId r : t.visibleRows()) {
        std::vector<std::string> row;
        for (int f = 0; f < t.fieldCount(); ++f)
            row.push_back(describe(t, r, f));
        rows.push_back(std::move(row));
    }
    return rows;
}

// One field of every visible row.
std::vector<std::string> columnOf(const RecordTable& t, int f) {
    std::vector<std::string> out;
    for (RowId r : t.visibleRows())
        out.push_back(describe(t, r, f));
    return out;
}

// insertRow starts a new row and setField fills it. postRow stores it, so fields not named stay
// null and the table's own checks run on the post.
void addRow(RecordTable& t, std::initializer_list<std::pair<int, Cell>> values) {
    t.insertRow();
    for (const auto& [f, v] : values)
        t.setField(f, v);
    t.postRow();
}

std::optional<std::string> loadFrom(RecordTable& t, const ScratchFolder& dir, const std::string& bytes) {
    // The same file name is used on every call, so each case in a loop replaces the previous
    // case's file.
    const std::string path = dir.file("table.cs");
    writeFileBytes(path, bytes);
    return loadTableFile(t, path);
}

// The file lines of a table as written, header first, line ends kept.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < bytes.size();) {
        // The split is only at CRLF, because the writer ends every line with it. A trailing piece
        // without CRLF is kept as its own line; "h\r\nr" gives {"h\r\n", "r"}.
        const size_t end = bytes.find("\r\n", pos);
        lines.push_back(bytes.substr(pos, end == std::string::npos ? std::string::npos : end + 2 - pos));
        if (end == std::string::npos) break;
        pos = end + 2;
    }
    return lines;
}

// --- the three table files ------------------------------------------------------------------------

struct Example {
    const char* name;
    // A function rather than a value, so the writing table and the reading table each get a fresh
    // schema.
    TableSchema (*schema)();
    // Adds the example's rows; the empty-table examples add none.
    std::function<void(RecordTable&)> fill;
    // The exact file contents expected from the writer.
    std::string bytes;
};

class TableFileExample : public ::testing::TestWithParam<Example> {};

// Writes with backup first, then loads the file into a fresh table and writes that table without
// backup. Both files must equal the expected bytes, and the loaded rows must equal the written
// ones, so reading and writing undo each other for these examples.
TEST_P(TableFileExample, IsWrittenByteForByteAndReadsBackToTheSameFile) {
    const Example& ex = GetParam();
    ScratchFolder dir;
    auto table = openTable(ex.schema());
    ex.fill(*table);
    const std::string path = dir.file("table.cs");
    ASSERT_EQ(saveTableFile(*table, path, true), std::nullopt);
    EXPECT_EQ(readFileBytes(path), ex.bytes);

    auto loaded = openTable(ex.schema());
    ASSERT_EQ(loadTableFile(*loaded, path), std::nullopt);
    EXPECT_EQ(rowsOf(*loaded), rowsOf(*table));
    const std::string again = dir.file("again.cs");
    ASSERT_EQ(saveTableFile(*loaded, again, false), std::nullopt);
    EXPECT_EQ(readFileBytes(again), ex.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, TableFileExample,
    ::testing::Values(
        Example{"filters", filterSchema,
                [](RecordTable& t) {
                    // In the expected line, each '%' in a mask is doubled. The unset DB and HostDB
                    // fields are empty with no quotes, and the integers are quoted like texts.
                    addRow(t, {{FilterField::Name, Cell::text("Офис")},
                               {FilterField::Mask, Cell::text("%Y%m%d.txt")},
                               {FilterField::Path, Cell::text("C:\\Logs\\pack")},
                               {FilterField::HostMask, Cell::text("%Y%m%d.txt")},
                               {FilterField::HostPath, Cell::text("C:\\Logs\\http")},
                               {FilterField::rPath, Cell::text("/logs")},
                               {FilterField::ID, Cell::integer(1)},
                               {FilterField::Traf, Cell::integer(2)},
                               {FilterField::Curr, Cell::text("р.")}});
                },
                kFilterHeader +
                    "\"\xCE\xF4\xE8\xF1\",\"%%Y%%m%%d.txt\",\"C:\\Logs\\pack\",,\"%%Y%%m%%d.txt\","
                    "\"C:\\Logs\\http\",,\"/logs\",\"1\",\"2\",\"\xF0.\",\r\n"},
        Example{"prices", priceSchema,
                [](RecordTable& t) {
                    // Zero and eight hours are written as "0:00:00" and "8:00:00": the hour has no
                    // leading zero, while minutes and seconds have two digits.
                    addRow(t, {{PriceField::IDFilter, Cell::integer(1)},
                               {PriceField::BPer, Cell::real(encodeTime(0, 0, 0))},
                               {PriceField::EPer, Cell::real(encodeTime(8, 0, 0))},
                               {PriceField::Price, Cell::real(0.5)}});
                },
                kPriceHeader + "\"1\",\"0:00:00\",\"8:00:00\",\"0.5\",\r\n"},
        Example{"hosts", resolvSchema,
                [](RecordTable& t) {
                    // This IP is above the int32 range yet is written in full. A false boolean is
                    // written as the word False.
                    addRow(t, {{ResolvField::IP, Cell::integer(3232235786)},
                               {ResolvField::HostName, Cell::text("server1")},
                               {ResolvField::fromHttp, Cell::boolean(false)},
                               {ResolvField::IP_, Cell::text("192.168.1.10")}});
                },
                kResolvHeader + "\"3232235786\",\"server1\",\"False\",\"192.168.1.10\",\r\n"},
        Example{"empty filters", filterSchema, [](RecordTable&) {}, kFilterHeader},
        Example{"empty prices", priceSchema, [](RecordTable&) {}, kPriceHeader},
        Example{"empty hosts", resolvSchema, [](RecordTable&) {}, kResolvHeader}),
    [](const auto& info) {
        // Spaces become underscores because gtest accepts only letters, digits and underscores in
        // parameter names.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// --- writing and reading values -------------------------------------------------------------------

TEST(TableFileValues, TextsSurviveAWriteAndARead) {
    // The texts cover null against empty, lone and doubled quotes, commas, '%' and sequences that
    // look like its escapes, bare CR and LF, Cyrillic letters, a trailing backslash, spaces that
    // must not be trimmed, and the word a Bool column reads as true.
    const std::vector<std::optional<std::string>> texts = {
        std::nullopt,
        "",
        "He said \"hi\"",
        "\"",
        "\"\"",
        "a,b",
        ",",
        "50%",
        "%",
        "%n%c%0%%",
        "line1\r\nline2",
        "\r",
        "\n\n",
        "Кириллица и ёЁ",
        "C:\\Logs\\",
        "  spaces  ",
        "True",
    };
    ScratchFolder dir;
    auto table = openTable(filterSchema());
    for (size_t i = 0; i < texts.size(); ++i) {
        table->insertRow();
        // Each row gets its own ID, since RowsGoThroughTheTablesOwnStoreHooks shows a repeated ID
        // being refused.
        table->setField(FilterField::ID, Cell::integer(int64_t(i) + 1));
        const Cell v = texts[i] ? Cell::text(*texts[i]) : Cell();
        // The same value goes into an early, a middle and a late column, so quoting must work
        // wherever the field sits in the line.
        for (int f : {FilterField::Name, FilterField::Path, FilterField::HostDB})
            table->setField(f, v);
        table->postRow();
    }
    const std::string path = dir.file("filters.cs");
    ASSERT_EQ(saveTableFile(*table, path, true), std::nullopt);
    auto loaded = openTable(filterSchema());
    ASSERT_EQ(loadTableFile(*loaded, path), std::nullopt);
    EXPECT_EQ(rowsOf(*loaded), rowsOf(*table));
    // Also confirms that no line end inside a text split a row into more rows than were written.
    EXPECT_EQ(columnOf(*loaded, FilterField::Name).size(), texts.size());
}

TEST(TableFileValues, TextsAreEscapedThenQuoted) {
    struct Case {
        std::optional<std::string> text;
        std::string field; // as the file holds it
    };
    // The expected field shows the order of the two steps. First '%', CR, LF and NUL become "%%",
    // "%c", "%n" and "%0"; then inner quotes are doubled and the whole is quoted. A null is an
    // empty field with no quotes.
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {"", "\"\""},
        {"50%", "\"50%%\""},
        {"say \"x\"", "\"say \"\"x\"\"\""},
        {"a,b", "\"a,b\""},
        {"1\r\n2", "\"1%c%n2\""},
        {std::string("a\0b", 3), "\"a%0b\""},
        {"Ёж", "\"\xA8\xE6\""},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto table = openTable(resolvSchema());
        // HostName is set because the host table refuses a row without a name. fromHttp stays
        // null, which gives the empty field before the address.
        addRow(*table, {{ResolvField::IP, Cell::integer(7)},
                        {ResolvField::HostName, Cell::text("h")},
                        {ResolvField::IP_, c.text ? Cell::text(*c.text) : Cell()}});
        const std::string path = dir.file("resolv.cs");
        ASSERT_EQ(saveTableFile(*table, path, false), std::nullopt);
        // Each case saves without backup to the same path, so only this case's line is in the
        // file.
        EXPECT_EQ(readFileBytes(path), kResolvHeader + "\"7\",\"h\",," + c.field + ",\r\n");
    }
}

TEST(TableFileValues, DoublesUseTheShortestFormOfFifteenDigits) {
    struct Case {
        double value;
        const char* text;
        bool exact; // reads back as the same double
    };
    // Numbers keep at most fifteen significant digits, use the shortest form that prints them, and
    // switch to a capital E with no plus sign or padding. The cases show where the switch happens:
    // 0.00001 stays plain but 0.0000099 becomes 9.9E-6, and 123456789012345 stays plain but 1e15
    // becomes 1E15. exact marks the values that fifteen digits give back unchanged.
    const std::vector<Case> cases = {
        {0.5, "0.5", true},
        {0, "0", true},
        {1, "1", true},
        {100, "100", true},
        {-2.25, "-2.25", true},
        {12.5, "12.5", true},
        {0.00001, "0.00001", true},
        {0.0000099, "9.9E-6", true},
        {1.5e-6, "1.5E-6", true},
        {-1e-7, "-1E-7", true},
        {1e20, "1E20", true},
        {123456789012345, "123456789012345", true},
        {1e15, "1E15", true},
        {1234567890123456, "1.23456789012346E15", false},
        {999999999999999.9, "1E15", false},
        {0.1 + 0.2, "0.3", false},
        {1.0 / 3, "0.333333333333333", false},
        {2.0 / 3, "0.666666666666667", false},
        {DBL_MAX, "1.79769313486231E308", false}, // rounded toward zero so that it reads back
        {DBL_TRUE_MIN, "4.94065645841247E-324", true},
    };
    ScratchFolder dir;
    auto table = openTable(priceSchema());
    for (size_t i = 0; i < cases.size(); ++i)
        addRow(*table, {{PriceField::IDFilter, Cell::integer(int64_t(i))},
                        {PriceField::Price, Cell::real(cases[i].value)}});
    const std::string path = dir.file("price.cs");
    ASSERT_EQ(saveTableFile(*table, path, false), std::nullopt);
    const auto lines = linesOf(readFileBytes(path));
    // One header line plus one line per case, so no value was split or dropped.
    ASSERT_EQ(lines.size(), cases.size() + 1);

    auto loaded = openTable(priceSchema());
    ASSERT_EQ(loadTableFile(*loaded, path), std::nullopt);
    const auto rows = loaded->visibleRows();
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        // Price is the fourth column. The null BPer and EPer give the two empty fields between the
        // ID and the price.
        EXPECT_EQ(lines[i + 1], "\"" + std::to_string(i) + "\",,,\"" + cases[i].text + "\",\r\n");
        const double back = loaded->realAt(rows[i], PriceField::Price);
        if (cases[i].exact) {
            EXPECT_EQ(back, cases[i].value);
        } else {
            // For rounded cases, the value read back must lie within a relative 1e-14. For
            // example, 1/3 written as 0.333333333333333 is off by about 3.3e-16, well inside
            // 3.3e-15.
            EXPECT_NEAR(back, cases[i].value, std::fabs(cases[i].value) * 1e-14);
        }
    }
}

TEST(TableFileValues, TimesAreWrittenAsHoursMinutesSeconds) {
    struct Case {
        double value;
        const char* text;
    };
    // Only whole seconds are written: 56 seconds and 789 milliseconds give "12:34:56", truncated
    // rather than rounded up.
    const std::vector<Case> cases = {
        {encodeTime(0, 0, 0), "0:00:00"},          {encodeTime(8, 5, 0), "8:05:00"},
        {encodeTime(23, 0, 0), "23:00:00"},        {encodeTime(23, 59, 59), "23:59:59"},
        {encodeTime(12, 34, 56, 789), "12:34:56"},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto table = openTable(priceSchema());
        addRow(*table, {{PriceField::IDFilter, Cell::integer(1)}, {PriceField::EPer, Cell::real(c.value)}});
        const std::string path = dir.file("price.cs");
        ASSERT_EQ(saveTableFile(*table, path, false), std::nullopt);
        EXPECT_EQ(readFileBytes(path), kPriceHeader + "\"1\",,\"" + c.text + "\",,\r\n");
    }
}

TEST(TableFileValues, NumbersTimesAndBooleansReadBack) {
    ScratchFolder dir;
    auto table = openTable(resolvSchema());
    // The extremes of int64 check that the IP column keeps the full 64-bit range when written and
    // read. The third row leaves IP and fromHttp null.
    addRow(*table, {{ResolvField::IP, Cell::integer(INT64_MAX)},
                    {ResolvField::HostName, Cell::text("max")},
                    {ResolvField::fromHttp, Cell::boolean(true)}});
    addRow(*table, {{ResolvField::IP, Cell::integer(INT64_MIN)},
                    {ResolvField::HostName, Cell::text("min")},
                    {ResolvField::fromHttp, Cell::boolean(false)}});
    addRow(*table, {{ResolvField::HostName, Cell::text("no address")}});
    const std::string path = dir.file("resolv.cs");
    ASSERT_EQ(saveTableFile(*table, path, true), std::nullopt);
    auto loaded = openTable(resolvSchema());
    ASSERT_EQ(loadTableFile(*loaded, path), std::nullopt);
    EXPECT_EQ(rowsOf(*loaded), rowsOf(*table));

    auto prices = openTable(priceSchema());
    // Reading is looser than writing. It accepts unquoted fields with spaces around them (" 9:00
    // "), times without seconds, a lower-case exponent ("1.5e3" reads as 1500), and negative
    // fractions.
    ASSERT_EQ(loadFrom(*prices, dir,
                       kPriceHeader + "\"3\",\"7:30\",\"18:45:10\",\"-0.25\",\r\n"
                                      "4, 9:00 ,,\"1.5e3\",\r\n"),
              std::nullopt);
    EXPECT_EQ(columnOf(*prices, PriceField::IDFilter), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(columnOf(*prices, PriceField::Price), (std::vector<std::string>{"-0.25", "1500"}));
    const auto rows = prices->visibleRows();
    EXPECT_EQ(prices->realAt(rows[0], PriceField::BPer), encodeTime(7, 30, 0));
    EXPECT_EQ(prices->realAt(rows[0], PriceField::EPer), encodeTime(18, 45, 10));
    EXPECT_EQ(prices->realAt(rows[1], PriceField::BPer), encodeTime(9, 0, 0));
    // An empty time field reads as null, not as midnight.
    EXPECT_TRUE(prices->isNullAt(rows[1], PriceField::EPer));
}

// --- reading --------------------------------------------------------------------------------------

TEST(TableFileReading, MapsHeaderNamesInAnyOrderAndLatinCase) {
    ScratchFolder dir;
    auto table = openTable(filterSchema());
    // "mask" and "id" match their columns; Cyrillic letters must match exactly, so the upper-case
    // title names no column; "Extra" names none either. Columns not named stay empty.
    const std::string file = "\"id\",\"Extra\",\"mask\",\"\xCD\xC0\xC7\xC2\xC0\xCD\xC8\xC5\",\"" + kKind1251 +
                             "\",\r\n"
                             "\"5\",\"ignored\",\"a.txt\",\"shouted\",\"3\",\r\n";
    ASSERT_EQ(loadFrom(*table, dir, file), std::nullopt);
    ASSERT_EQ(table->countRows(), 1u);
    const RowId r = table->visibleRows()[0];
    EXPECT_EQ(describe(*table, r, FilterField::ID), "5");
    EXPECT_EQ(describe(*table, r, FilterField::Mask), "'a.txt'");
    // The column titled with kKind1251 fills the field named Traf, so headers are matched by
    // column title and not by the field identifiers used in code.
    EXPECT_EQ(describe(*table, r, FilterField::Traf), "3");
    for (int f : {FilterField::Name, FilterField::Path, FilterField::DB, FilterField::HostMask,
                  FilterField::HostPath, FilterField::HostDB, FilterField::rPath, FilterField::Curr})
        EXPECT_EQ(describe(*table, r, f), kNull) << table->field(f).name;
}

TEST(TableFileReading, OnlyTheExactWordTrueIsTrue) {
    struct Case {
        const char* field;
        const char* read;
    };
    // Only the exact word True, quoted or not, reads as true. Any other text reads as false,
    // including the empty text, other letter cases and a trailing space. Only a missing field
    // gives null.
    const std::vector<Case> cases = {
        {"\"True\"", "True"},  {"True", "True"},   {"\"true\"", "False"},
        {"\"TRUE\"", "False"}, {"\"1\"", "False"}, {"\"False\"", "False"},
        {"\"\"", "False"},     {"", kNull},        {"\"True \"", "False"},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto table = openTable(resolvSchema());
        ASSERT_EQ(loadFrom(*table, dir, kResolvHeader + "\"1\",\"h\"," + c.field + ",,\r\n"), std::nullopt);
        EXPECT_EQ(columnOf(*table, ResolvField::fromHttp), std::vector<std::string>{c.read});
    }
}

TEST(TableFileReading, SplitsFieldsLikeTheWriterJoinsThem) {
    struct Case {
        std::string line;
        const char* mask;
        const char* db;
    };
    // The header names only Mask and DB, so the first two fields of each line land there. An
    // unquoted field keeps a quote character as an ordinary letter, and spaces are kept both
    // inside and outside quotes. An unknown escape such as "%q" keeps the letter after the '%'.
    const std::vector<Case> cases = {
        {"\"a\",\"b\",", "'a'", "'b'"},
        {"\"a\",\"b\"", "'a'", "'b'"},
        {"a b,c,", "'a b'", "'c'"},
        {"a\"b,c", "'a\"b'", "'c'"},
        {",\"x\",", kNull, "'x'"},
        {"\"\",\"\",", "''", "''"},
        {"\"\",,", "''", kNull},
        {"\"a\"\"b\",\"\"\"\",", "'a\"b'", "'\"'"},
        {"\"a,b\",c", "'a,b'", "'c'"},
        {"\"a\"x\"b\",", "'a'", "'b'"},             // the character after a closing quote goes too
        {"\"a\",\"b\",\"c\",\"d\",", "'a'", "'b'"}, // fields beyond the header are ignored
        {"\"a\"", "'a'", kNull},                    // missing fields stay empty
        {"\"abc", "''", kNull},                     // unclosed: nothing before a doubled quote
        {"\"ab\"\"cd", "'ab'", kNull},              // unclosed: the text before the last doubled quote
        {"\"a\"\"b\"\"c", "'a\"b'", kNull},
        {"\"50%%\",\"%c%n\",", "'50%'", "'\r\n'"},
        {"\"x%0y\",\"z%\",", "'x'", "'z'"}, // NUL ends a value; a lone '%' at the end goes
        {"\"%q\",%,", "'q'", "''"},
        {"\" spaced \",  ,", "' spaced '", "'  '"},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto table = openTable(filterSchema());
        // Each case is one data line after a two-column header, ended by CRLF.
        ASSERT_EQ(loadFrom(*table, dir, "\"Mask\",\"DB\",\r\n" + c.line + "\r\n"), std::nullopt);
        ASSERT_EQ(table->countRows(), 1u);
        const RowId r = table->visibleRows()[0];
        EXPECT_EQ(describe(*table, r, FilterField::Mask), c.mask);
        EXPECT_EQ(describe(*table, r, FilterField::DB), c.db);
    }
}

TEST(TableFileReading, AnyRunOfLineEndsEndsOneLine) {
    const std::string row1 = "\"1\",\"one\",\"False\",,";
    const std::string row2 = "\"2\",\"two\",\"False\",,";
    // The header is stripped of its CRLF so each file below can join the lines with its own line
    // ends.
    const std::string header = kResolvHeader.substr(0, kResolvHeader.size() - 2);
    // The variants cover a missing last line end, blank lines, LF only, CR only, NUL bytes and a
    // blank first line. Each must give exactly the two rows, so any run of CR, LF or NUL bytes
    // ends one line and blank lines are skipped.
    const std::vector<std::string> files = {
        header + "\r\n" + row1 + "\r\n" + row2 + "\r\n",
        header + "\r\n" + row1 + "\r\n" + row2,                          // no line end after the last line
        header + "\r\n\r\n" + row1 + "\r\n\r\n\r\n" + row2 + "\r\n\r\n", // blank lines
        header + "\n" + row1 + "\n" + row2 + "\n",
        header + "\r" + row1 + "\r" + row2,
        header + std::string(1, '\0') + row1 + std::string("\0\r\n", 3) + row2,
        "\r\n" + header + "\r\n" + row1 + "\r\n" + row2 + "\r\n", // blank line before the header
    };
    ScratchFolder dir;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        auto table = openTable(resolvSchema());
        ASSERT_EQ(loadFrom(*table, dir, files[i]), std::nullopt);
        EXPECT_EQ(columnOf(*table, ResolvField::HostName), (std::vector<std::string>{"'one'", "'two'"}));
    }
}

TEST(TableFileReading, EmptyFilesAndHeaderOnlyFilesGiveNoRows) {
    ScratchFolder dir;
    // The bytes are: nothing, only line ends, the header, and the header without its line end.
    // storedRows counts hidden rows too, so zero means nothing was stored at all.
    for (const std::string& bytes : {std::string(), std::string("\r\n\r\n"), kFilterHeader,
                                     kFilterHeader.substr(0, kFilterHeader.size() - 2)}) {
        auto table = openTable(filterSchema());
        EXPECT_EQ(loadFrom(*table, dir, bytes), std::nullopt);
        EXPECT_EQ(table->storedRows(), 0u);
    }
}

TEST(TableFileReading, CutsTextsToTheColumnWidth) {
    ScratchFolder dir;
    auto table = openTable(filterSchema());
    // "рубль": five letters for a column of four.
    ASSERT_EQ(loadFrom(*table, dir, "\"Curr\",\"ID\",\r\n\"\xF0\xF3\xE1\xEB\xFC\",\"1\",\r\n"), std::nullopt);
    EXPECT_EQ(columnOf(*table, FilterField::Curr), std::vector<std::string>{"'рубл'"});
}

TEST(TableFileReading, AMissingFileGivesAnEmptyTableAndNoMessage) {
    ScratchFolder dir;
    auto table = openTable(filterSchema());
    // A missing file, even one in a missing folder, counts as an empty table: no message and no
    // rows.
    EXPECT_EQ(loadTableFile(*table, dir.file("filters.cs")), std::nullopt);
    EXPECT_EQ(loadTableFile(*table, dir.file("no/such/folder/filters.cs")), std::nullopt);
    EXPECT_EQ(table->storedRows(), 0u);
}

TEST(TableFileReading, OnlyARegularFileOfBoundedSizeIsRead) {
    // Each case's make creates something at the path that the loader must refuse. The message is a
    // fixed prefix and the quoted path, followed by the case's reason.
    for (const Unreadable& c : unreadableThings(kMaxTableFileBytes)) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const std::string path = dir.file("filters.cs");
        c.make(path);
        auto table = openTable(filterSchema());
        EXPECT_EQ(loadTableFile(*table, path), "Не могу открыть файл \"" + path + "\". " + c.reason);
        EXPECT_EQ(table->storedRows(), 0u);
    }
}

TEST(TableFileReading, AValueThatDoesNotConvertEndsTheFile) {
    struct Case {
        const char* name;
        TableSchema (*schema)();
        std::string file;
        const char* message;
        std::vector<std::string> keyColumn; // the first column of the rows kept
    };
    const std::string okPrice1 = "\"1\",\"0:00\",\"8:00\",\"0.5\",\r\n";
    const std::string okPrice3 = "\"3\",\"0:00\",\"8:00\",\"0.5\",\r\n";
    const std::string okFilter1 = "\"a\",\"1\",\"0\",\r\n";
    const std::string okFilter3 = "\"c\",\"3\",\"0\",\r\n";
    const std::string filterHeader = "\"" + kName1251 + "\",\"ID\",\"" + kKind1251 + "\",\r\n";
    // A value that does not convert stops the read. Rows before it stay; its own row and every
    // later row are dropped. The message quotes the text and, for numbers, names the field by its
    // column title. For example, "1,5" fails because a decimal comma is not accepted, and
    // 2147483648 overflows the int32 ID. keyColumn lists the first column of the rows that stay.
    const std::vector<Case> cases = {
        {"integer",
         priceSchema,
         kPriceHeader + okPrice1 + "\"x1\",\"0:00\",,,\r\n" + okPrice3,
         "'x1' - неверное целое значение для поля 'IDFilter'",
         {"1"}},
        {"real with comma",
         priceSchema,
         kPriceHeader + okPrice1 + "\"2\",,,\"1,5\",\r\n" + okPrice3,
         "'1,5' - неверное дробное значение для поля 'Стоимость 1 Мб'",
         {"1"}},
        {"real word",
         priceSchema,
         kPriceHeader + okPrice1 + "\"2\",,,\"abc\",\r\n" + okPrice3,
         "'abc' - неверное дробное значение для поля 'Стоимость 1 Мб'",
         {"1"}},
        {"hour 25",
         priceSchema,
         kPriceHeader + okPrice1 + "\"2\",\"25:00\",,,\r\n" + okPrice3,
         "'25:00' - неверное время",
         {"1"}},
        {"hour alone",
         priceSchema,
         kPriceHeader + okPrice1 + "\"2\",,\"8\",,\r\n" + okPrice3,
         "'8' - неверное время",
         {"1"}},
        {"first row",
         priceSchema,
         kPriceHeader + "\"2\",\"8.00\",,,\r\n" + okPrice3,
         "'8.00' - неверное время",
         {}},
        {"int32 overflow",
         filterSchema,
         filterHeader + okFilter1 + "\"b\",\"2147483648\",,\r\n" + okFilter3,
         "'2147483648' - неверное целое значение для поля 'ID'",
         {"'a'"}},
        {"fraction for integer",
         filterSchema,
         filterHeader + okFilter1 + "\"b\",\"2\",\"1.0\",\r\n" + okFilter3,
         "'1.0' - неверное целое значение для поля 'Тип'",
         {"'a'"}},
        {"address",
         resolvSchema,
         kResolvHeader + "\"1\",\"a\",,,\r\n\"10.0.0.1\",\"b\",,,\r\n\"3\",\"c\",,,\r\n",
         "'10.0.0.1' - неверное целое значение для поля 'IP'",
         {"1"}},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = openTable(c.schema());
        EXPECT_EQ(loadFrom(*table, dir, c.file), c.message);
        EXPECT_EQ(columnOf(*table, 0), c.keyColumn);
        // The table is not left in the middle of an insert. It is back in Browse, and when rows
        // were kept one of them is current.
        EXPECT_EQ(table->state(), RecordTable::EditState::Browse);
        if (!c.keyColumn.empty()) {
            EXPECT_TRUE(table->hasCurrent());
        }
    }
}

TEST(TableFileReading, ARowTheTableRefusesIsLeftOutAndTheRestIsRead) {
    ScratchFolder dir;
    auto table = openTable(resolvSchema());
    // A name that is empty (two quotes) is as missing as no name at all.
    const std::string file = kResolvHeader + "\"1\",\"one\",\"False\",,\r\n"
                                             "\"2\",,\"False\",,\r\n"
                                             "\"3\",\"three\",\"False\",,\r\n"
                                             "\"4\",\"\",\"False\",,\r\n"
                                             "\"5\",\"five\",\"False\",,\r\n";
    EXPECT_EQ(loadFrom(*table, dir, file), "Поле 'Имя хоста' должно иметь значение");
    EXPECT_EQ(columnOf(*table, ResolvField::IP), (std::vector<std::string>{"1", "3", "5"}));

    // A refused row followed by a value that ends the file: both are told.
    auto prices = openTable(priceSchema());
    // The hook refuses a negative price. Row 1 is skipped, row 2 is kept, and row 3's bad time
    // ends the file, so row 4 is never read. Both messages come back in order, joined by a
    // newline.
    prices->setBeforeStore([](RecordTable& t) {
        if (!t.isNull(PriceField::Price) && t.asReal(PriceField::Price) < 0)
            throw StoreError("negative price");
    });
    EXPECT_EQ(
        loadFrom(*prices, dir,
                 kPriceHeader + "\"1\",,,\"-1\",\r\n\"2\",,,\"1\",\r\n\"3\",\"x\",,,\r\n\"4\",,,\"1\",\r\n"),
        "negative price\n'x' - неверное время");
    EXPECT_EQ(columnOf(*prices, PriceField::IDFilter), std::vector<std::string>{"2"});
}

TEST(TableFileReading, RowsGoThroughTheTablesOwnStoreHooks) {
    ScratchFolder dir;
    auto table = openTable(filterSchema());
    // A filter set without an ID gets the next free one, as the filter-set table does.
    table->setBeforeStore([](RecordTable& t) {
        // A row with a null or zero ID gets one more than the largest ID stored so far.
        if (!t.isNull(FilterField::ID) && t.asInt(FilterField::ID) != 0) return;
        int64_t next = 1;
        for (RowId r = 0; r < t.storedRows(); ++r)
            next = std::max(next, t.intAt(r, FilterField::ID) + 1);
        t.setField(FilterField::ID, Cell::integer(next));
    });
    // After 7, rows b, c and d get 8, 9 and 10. The empty quoted ID of row d reads as null rather
    // than failing as an integer. The repeated 7 on the last line is refused with the table's
    // duplicate message.
    const std::string file = "\"ID\",\"Mask\",\r\n"
                             "\"7\",\"a\",\r\n"
                             ",\"b\",\r\n"
                             "\"0\",\"c\",\r\n"
                             "\"\",\"d\",\r\n"
                             "\"7\",\"duplicate\",\r\n";
    EXPECT_EQ(loadFrom(*table, dir, file), "Duplicate index value. Operation aborted.");
    EXPECT_EQ(columnOf(*table, FilterField::Mask), (std::vector<std::string>{"'a'", "'b'", "'c'", "'d'"}));
    EXPECT_EQ(columnOf(*table, FilterField::ID), (std::vector<std::string>{"7", "8", "9", "10"}));
}

TEST(TableFileReading, TheFirstRowInTheTablesOrderBecomesCurrent) {
    ScratchFolder dir;
    auto table = openTable(filterSchema());
    // The file lists IDs 3, 1, 2, yet ID 1 is current afterwards, so the table's own order decides
    // and not the file's.
    ASSERT_EQ(loadFrom(*table, dir, "\"ID\",\"Mask\",\r\n\"3\",\"c\",\r\n\"1\",\"a\",\r\n\"2\",\"b\",\r\n"),
              std::nullopt);
    ASSERT_TRUE(table->hasCurrent());
    EXPECT_EQ(table->asInt(FilterField::ID), 1);
    EXPECT_EQ(table->asText(FilterField::Mask), "a");
}

// --- writing ---------------------------------------------------------------------------------------

TEST(TableFileWriting, LeavesOutHiddenRowsAndRowsTheSaveTestRejects) {
    ScratchFolder dir;
    auto hosts = openTable(resolvSchema());
    // The save test returns false for rows with fromHttp set, so host 20 is not written.
    hosts->setSaveTest([](const RecordTable& t, RowId r) { return !t.boolAt(r, ResolvField::fromHttp); });
    for (int64_t ip : {30, 10, 20})
        addRow(*hosts, {{ResolvField::IP, Cell::integer(ip)},
                        {ResolvField::HostName, Cell::text("h" + std::to_string(ip))},
                        {ResolvField::fromHttp, Cell::boolean(ip == 20)}});
    const std::string hostsPath = dir.file("resolv.cs");
    ASSERT_EQ(saveTableFile(*hosts, hostsPath, true), std::nullopt);
    // The hosts were added as 30, 10, 20 but are written in IP order, 10 then 30, which is the
    // table's order.
    EXPECT_EQ(readFileBytes(hostsPath),
              kResolvHeader + "\"10\",\"h10\",\"False\",,\r\n\"30\",\"h30\",\"False\",,\r\n");
    EXPECT_EQ(hosts->storedRows(), 3u); // rejected rows stay in the table

    // A key range hides the prices of other filter sets.
    auto prices = openTable(priceSchema());
    // With the key range on IDFilter 2, the three matching rows are written in the order they were
    // added: 0.5, 1.5, 0.25.
    for (auto [id, price] : {std::pair{2, 0.5}, {1, 3.0}, {2, 1.5}, {2, 0.25}})
        addRow(*prices, {{PriceField::IDFilter, Cell::integer(id)}, {PriceField::Price, Cell::real(price)}});
    prices->setKeyRange({Cell::integer(2)}, {Cell::integer(2)});
    const std::string pricesPath = dir.file("price.cs");
    ASSERT_EQ(saveTableFile(*prices, pricesPath, true), std::nullopt);
    EXPECT_EQ(readFileBytes(pricesPath),
              kPriceHeader + "\"2\",,,\"0.5\",\r\n\"2\",,,\"1.5\",\r\n\"2\",,,\"0.25\",\r\n");

    // Lines follow the table's current order, a sort included.
    prices->clearKeyRange();
    // With true as the second argument, the lines come out by price from highest to lowest, as the
    // expected bytes show.
    prices->sortByField(PriceField::Price, true);
    ASSERT_EQ(saveTableFile(*prices, pricesPath, true), std::nullopt);
    EXPECT_EQ(readFileBytes(pricesPath), kPriceHeader +
                                             "\"1\",,,\"3\",\r\n\"2\",,,\"1.5\",\r\n\"2\",,,\"0.5\",\r\n"
                                             "\"2\",,,\"0.25\",\r\n");

    // The row filter hides rows too.
    prices->clearKeyRange();
    // The callback takes effect only once setRowFilter(true) is called. The sort from above still
    // applies, so the two rows priced above 1 come out as 3 then 1.5.
    prices->setFilterCallback(
        [](const RecordTable& t, RowId r) { return t.realAt(r, PriceField::Price) > 1; });
    prices->setRowFilter(true);
    ASSERT_EQ(saveTableFile(*prices, pricesPath, true), std::nullopt);
    EXPECT_EQ(readFileBytes(pricesPath), kPriceHeader + "\"1\",,,\"3\",\r\n\"2\",,,\"1.5\",\r\n");
}

TEST(TableFileWriting, TheBackupHoldsThePreviousContents) {
    ScratchFolder dir;
    auto table = openTable(filterSchema());
    const std::string path = dir.file("filters.cs");
    addRow(*table, {{FilterField::ID, Cell::integer(1)}, {FilterField::Name, Cell::text("first")}});
    // The first save finds no earlier file, so it makes no backup.
    ASSERT_EQ(saveTableFile(*table, path, true), std::nullopt);
    const std::string first = readFileBytes(path);
    EXPECT_FALSE(fs::exists(dir.file("filters.~cs")));

    addRow(*table, {{FilterField::ID, Cell::integer(2)}, {FilterField::Name, Cell::text("second")}});
    ASSERT_EQ(saveTableFile(*table, path, true), std::nullopt);
    const std::string second = readFileBytes(path);
    EXPECT_NE(second, first);
    // Each later save with backup first keeps the file it replaces as filters.~cs, so the backup
    // is always one save behind.
    EXPECT_EQ(readFileBytes(dir.file("filters.~cs")), first);

    addRow(*table, {{FilterField::ID, Cell::integer(3)}, {FilterField::Name, Cell::text("third")}});
    ASSERT_EQ(saveTableFile(*table, path, true), std::nullopt);
    EXPECT_EQ(readFileBytes(dir.file("filters.~cs")), second);
    // The temporary .$$$ file is gone after a successful save.
    EXPECT_FALSE(fs::exists(dir.file("filters.$$$")));

    // Without backup the old backup is left alone.
    table->deleteRow();
    ASSERT_EQ(saveTableFile(*table, path, false), std::nullopt);
    EXPECT_EQ(readFileBytes(dir.file("filters.~cs")), second);
    auto loaded = openTable(filterSchema());
    ASSERT_EQ(loadTableFile(*loaded, path), std::nullopt);
    EXPECT_EQ(loaded->storedRows(), 2u);
}

TEST(TableFileWriting, AFailedSaveLeavesTheTableFileAndItsBackupAsTheyWere) {
    ScratchFolder dir;
    const std::string path = dir.file("filters.cs");
    writeFileBytes(path, "old table file");
    writeFileBytes(dir.file("filters.~cs"), "old backup");
    auto table = openTable(filterSchema());
    addRow(*table, {{FilterField::ID, Cell::integer(1)}});

    // The file-size limit fails the write of the temporary file, whoever runs the test.
    {
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // A 16-byte file-size limit makes writing the temporary file fail with EFBIG. SIGXFSZ is
        // ignored so that the write returns an error instead of the signal ending the process.
        small.rlim_cur = 16;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::optional<std::string> failure = saveTableFile(*table, path, true);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        ASSERT_TRUE(failure.has_value());
        // The temporary name has a varying middle part, so only its start and its ".$$$" end are
        // checked.
        EXPECT_TRUE(failure->starts_with("Ошибка записи в файл \"" + dir.file("filters.")));
        EXPECT_TRUE(failure->ends_with(".$$$\". " + std::string(std::strerror(EFBIG)))) << *failure;
    }
    EXPECT_EQ(readFileBytes(path), "old table file");
    EXPECT_EQ(readFileBytes(dir.file("filters.~cs")), "old backup");
    // Only the old table file and the old backup remain, both unchanged.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << "no temporary file is left";

    const std::string missing = dir.file("gone") + "/filters.cs";
    // When the folder does not exist, creating the temporary file fails. The message names the
    // XXXXXX pattern and ENOENT, and no folder is created.
    EXPECT_EQ(saveTableFile(*table, missing, true), "Не могу создать файл \"" + dir.file("gone") +
                                                        "/filters.XXXXXX.$$$\". " +
                                                        std::string(std::strerror(ENOENT)));
    EXPECT_FALSE(fs::exists(dir.file("gone")));
}

TEST(TableFileWriting, AClosedTableWritesNothing) {
    ScratchFolder dir;
    const std::string path = dir.file("filters.cs");
    writeFileBytes(path, "kept");
    // A table that was never opened: the save reports nothing and leaves the existing file alone.
    RecordTable table(filterSchema());
    EXPECT_EQ(saveTableFile(table, path, true), std::nullopt);
    EXPECT_EQ(readFileBytes(path), "kept");
}

// --- the exit sequence -----------------------------------------------------------------------------

class TableFileExit : public ::testing::Test {
protected:
    void SetUp() override {
        // The three tables are opened before any row is added.
        for (RecordTable* t : {&filters, &hosts, &prices})
            t->open();
        addRow(filters, {{FilterField::ID, Cell::integer(1)}, {FilterField::Name, Cell::text("one")}});
        addRow(filters, {{FilterField::ID, Cell::integer(2)}, {FilterField::Name, Cell::text("two")}});
        addRow(hosts, {{ResolvField::IP, Cell::integer(5)},
                       {ResolvField::HostName, Cell::text("five")},
                       {ResolvField::fromHttp, Cell::boolean(false)}});
        addRow(prices, {{PriceField::IDFilter, Cell::integer(1)}, {PriceField::Price, Cell::real(1)}});
        addRow(prices, {{PriceField::IDFilter, Cell::integer(2)}, {PriceField::Price, Cell::real(2)}});
        // The price table shows the prices of the current filter set only.
        prices.setKeyRange({Cell::integer(1)}, {Cell::integer(1)});
    }

    std::string file(const char* name) const { return dir.file(name); }

    // dir is declared before the tables, so members are destroyed in reverse order: the tables go
    // before the folder is removed.
    ScratchFolder dir;
    RecordTable filters{filterSchema()};
    RecordTable hosts{resolvSchema()};
    RecordTable prices{priceSchema()};
};

TEST_F(TableFileExit, WritesEveryTableOnceWithThePricesOfAllFilterSets) {
    TableFileStore store(dir.path());
    // Each schema maps to a file of its own name in the store's folder.
    EXPECT_EQ(store.pathOf(filters.schema()), dir.path() + "/filters.cs");
    EXPECT_EQ(store.saveOnExit(filters, hosts, prices, {}), std::nullopt);
    // price.cs holds both rows despite the key range the fixture set.
    EXPECT_EQ(readFileBytes(file("price.cs")), kPriceHeader + "\"1\",,,\"1\",\r\n\"2\",,,\"2\",\r\n");
    EXPECT_EQ(linesOf(readFileBytes(file("filters.cs"))).size(), 3u);
    EXPECT_EQ(linesOf(readFileBytes(file("resolv.cs"))).size(), 2u);
    for (RecordTable* t : {&filters, &hosts, &prices}) {
        // After saveOnExit every table counts as saved and is no longer persistent.
        EXPECT_TRUE(store.isSaved(*t)) << t->name();
        EXPECT_FALSE(store.isPersistent(*t)) << t->name();
    }

    // Later changes and later exits write nothing more.
    const std::string written = readFileBytes(file("filters.cs"));
    addRow(filters, {{FilterField::ID, Cell::integer(3)}, {FilterField::Name, Cell::text("three")}});
    // A row added after the exit save changes nothing on disk. Neither a second exit nor a direct
    // saveTable writes the table again, and no backup appears.
    EXPECT_EQ(store.saveOnExit(filters, hosts, prices, {}), std::nullopt);
    EXPECT_EQ(store.saveTable(filters), std::nullopt);
    EXPECT_EQ(readFileBytes(file("filters.cs")), written);
    EXPECT_FALSE(fs::exists(file("filters.~cs")));
}

TEST_F(TableFileExit, ARepeatedExitAfterAFailureRetriesOnlyWhatIsLeft) {
    writeFileBytes(file("price.cs"), "old prices");
    // A folder named resolv.cs makes writing the host table fail with EISDIR.
    fs::create_directory(file("resolv.cs")); // the host names cannot take the place of a folder
    TableFileStore store(dir.path());

    EXPECT_EQ(store.saveOnExit(filters, hosts, prices, {}),
              "Ошибка записи в файл \"" + file("resolv.cs") + "\". " + std::string(std::strerror(EISDIR)));
    // The tables are saved in the order filters, hosts, prices. filters is written, hosts fails,
    // and prices is not tried, so it keeps its old file.
    EXPECT_TRUE(store.isSaved(filters));
    EXPECT_FALSE(store.isSaved(hosts));
    EXPECT_FALSE(store.isSaved(prices));
    EXPECT_TRUE(fs::is_directory(file("resolv.cs")));
    EXPECT_EQ(readFileBytes(file("price.cs")), "old prices"); // tables after the failed one wait
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().string().ends_with(".$$$")) << "temporary file left: " << entry.path();
    const std::string filtersWritten = readFileBytes(file("filters.cs"));

    // The user edits on and closes again once the obstacle is gone.
    fs::remove(file("resolv.cs"));
    writeFileBytes(file("resolv.cs"), "old hosts");
    addRow(filters, {{FilterField::ID, Cell::integer(3)}, {FilterField::Name, Cell::text("three")}});
    addRow(hosts, {{ResolvField::IP, Cell::integer(6)},
                   {ResolvField::HostName, Cell::text("six")},
                   {ResolvField::fromHttp, Cell::boolean(false)}});
    // The second exit writes only hosts and prices, each with a backup of its old file. filters
    // keeps the file from the first exit even though a row was added since.
    EXPECT_EQ(store.saveOnExit(filters, hosts, prices, {}), std::nullopt);
    EXPECT_EQ(readFileBytes(file("filters.cs")), filtersWritten);
    EXPECT_FALSE(fs::exists(file("filters.~cs")));
    EXPECT_EQ(readFileBytes(file("resolv.~cs")), "old hosts");
    EXPECT_EQ(readFileBytes(file("price.~cs")), "old prices");
    EXPECT_EQ(readFileBytes(file("resolv.cs")),
              kResolvHeader + "\"5\",\"five\",\"False\",,\r\n\"6\",\"six\",\"False\",,\r\n");
    EXPECT_EQ(readFileBytes(file("price.cs")), kPriceHeader + "\"1\",,,\"1\",\r\n\"2\",,,\"2\",\r\n");
}

TEST_F(TableFileExit, OpeningLoadsOnlyPersistentTables) {
    // The folder is given with a trailing slash here; both stores use the same form.
    TableFileStore store(dir.path() + "/");
    ASSERT_EQ(store.saveOnExit(filters, hosts, prices, {}), std::nullopt);

    TableFileStore next(dir.path() + "/");
    RecordTable loadedFilters(filterSchema());
    RecordTable loadedPrices(priceSchema());
    EXPECT_EQ(next.openTable(loadedFilters), std::nullopt);
    EXPECT_EQ(rowsOf(loadedFilters), rowsOf(filters));
    // A table marked not persistent is opened empty. Its file is not read, though price.cs exists.
    next.setPersistent(loadedPrices, false);
    EXPECT_EQ(next.openTable(loadedPrices), std::nullopt);
    EXPECT_TRUE(loadedPrices.isOpen());
    EXPECT_EQ(loadedPrices.storedRows(), 0u);
}

// --- saving over what others wrote ----------------------------------------------------------------

// A filter-set line with a name and an ID.
std::string filterLine(const std::string& name, int id) {
    // The name is the first field and the ID the ninth, matching the order in kFilterHeader. The
    // other nine fields are empty, and the line ends like the writer's, with a comma and CRLF.
    return "\"" + name + "\",,,,,,,,\"" + std::to_string(id) + "\",,,\r\n";
}

struct SaveCase {
    const char* name;
    bool existsAtLoad;
    bool changedElsewhere;      // another program writes the file after the load
    bool changedHere;           // a row is added to the table after the load
    std::optional<bool> answer; // the answer to the question; none: nobody to ask
    // The step saveStep is expected to report for the case.
    TableFileStore::SaveStep step;
    // Whether the file ends up holding this table's rows rather than the other program's.
    bool oursWritten;
};

TEST(TableFileStoreSaving, AFileChangedElsewhereIsReplacedOnlyWhenThisTableChangedAndTheAnswerIsYes) {
    using Step = TableFileStore::SaveStep;
    // A file changed elsewhere while the table did not change is kept and counts as saved. When
    // both changed, the user is asked: yes writes this table, while no, or no one to ask, keeps
    // their file and leaves the table unsaved. A file that did not exist at load and was made
    // later counts as changed elsewhere.
    const SaveCase cases[] = {
        {"nothing changed", true, false, false, true, Step::Write, true},
        {"changed here only", true, false, true, true, Step::Write, true},
        {"changed elsewhere only", true, true, false, true, Step::Keep, false},
        {"made elsewhere only", false, true, false, true, Step::Keep, false},
        {"both, yes", true, true, true, true, Step::AskChangedElsewhere, true},
        {"both, no", true, true, true, false, Step::AskChangedElsewhere, false},
        {"both, nobody to ask", true, true, true, std::nullopt, Step::AskChangedElsewhere, false},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const std::string path = dir.file("filters.cs");
        if (c.existsAtLoad) writeFileBytes(path, kFilterHeader + filterLine("one", 1));
        TableFileStore store(dir.path());
        auto table = std::make_unique<RecordTable>(filterSchema());
        ASSERT_EQ(store.openTable(*table), std::nullopt);
        if (c.changedHere)
            addRow(*table, {{FilterField::ID, Cell::integer(2)}, {FilterField::Name, Cell::text("ours")}});
        const std::string theirs = kFilterHeader + filterLine("one", 1) + filterLine("theirs", 3);
        if (c.changedElsewhere) writeFileBytes(path, theirs);

        EXPECT_EQ(store.saveStep(*table), c.step);
        std::vector<std::string> questions;
        // An empty question callback stands for no one being there to ask.
        TableFileStore::OverwriteQuestion ask;
        if (c.answer)
            ask = [&](const std::string& q) {
                questions.push_back(q);
                return *c.answer;
            };
        const std::optional<std::string> failure = store.saveTable(*table, ask);
        // The question is put only when the step is to ask and a callback exists.
        const bool asked = c.step == Step::AskChangedElsewhere && c.answer;
        EXPECT_EQ(questions.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(questions[0], "Файл \"" + path +
                                        "\" изменен другой программой после загрузки.\nЗаменить его данными "
                                        "этой программы?");
        }
        if (c.step == Step::AskChangedElsewhere && !c.answer) {
            EXPECT_EQ(failure, "Файл \"" + path +
                                   "\" изменен другой программой после загрузки: он не будет перезаписан.");
            EXPECT_FALSE(store.isSaved(*table));
        } else {
            EXPECT_EQ(failure, std::nullopt);
            EXPECT_TRUE(store.isSaved(*table)) << "a file left alone is not asked about again";
        }
        const std::string onDisk = readFileBytes(path);
        if (c.oursWritten) {
            EXPECT_EQ(onDisk,
                      kFilterHeader + filterLine("one", 1) + (c.changedHere ? filterLine("ours", 2) : ""));
        } else {
            EXPECT_EQ(onDisk, theirs);
        }
    }
}

TEST(TableFileStoreSaving, AFileReadInPartIsNotSavedOverByTheCommandLineTool) {
    ScratchFolder dir;
    const std::string path = dir.file("filters.cs");
    const std::string file =
        kFilterHeader + filterLine("one", 1) + "\"bad\",,,,,,,,\"x\",,,\r\n" + filterLine("after", 3);
    writeFileBytes(path, file);
    TableFileStore store(dir.path());
    auto table = std::make_unique<RecordTable>(filterSchema());
    // The read stops at the bad ID, so the table holds only the first row and counts as read in
    // part.
    EXPECT_EQ(store.openTable(*table), "'x' - неверное целое значение для поля 'ID'");
    EXPECT_FALSE(store.readInFull(*table));
    EXPECT_EQ(store.saveStep(*table), TableFileStore::SaveStep::Keep) << "nothing changed: nothing to save";

    addRow(*table, {{FilterField::ID, Cell::integer(2)}, {FilterField::Name, Cell::text("new")}});
    // With no callback, a table read in part is never written over its file.
    EXPECT_EQ(store.saveTable(*table),
              "Файл \"" + path + "\" прочитан не полностью: он не будет перезаписан.");
    EXPECT_EQ(readFileBytes(path), file);

    std::string question;
    EXPECT_EQ(store.saveTable(*table,
                              [&](const std::string& q) {
                                  question = q;
                                  return true;
                              }),
              std::nullopt);
    EXPECT_EQ(question,
              "Файл \"" + path + "\" был прочитан не полностью.\nЗаменить его данными этой программы?");
    // After a yes, the file holds only this table's rows, so the bad line and the line after it
    // are lost.
    EXPECT_EQ(readFileBytes(path), kFilterHeader + filterLine("one", 1) + filterLine("new", 2));
}

TEST(TableFileStoreSaving, TheWindowKeepsAFileReadInPartUnderAFreeNameBeforeSavingOverIt) {
    ScratchFolder dir;
    const std::string path = dir.file("filters.cs");
    const std::string file = kFilterHeader + filterLine("one", 1) + "\"bad\",,,,,,,,\"x\",,,\r\n";
    writeFileBytes(path, file);
    for (int copy = 1; copy <= 2; ++copy) {
        SCOPED_TRACE(copy);
        TableFileStore store(dir.path());
        // With KeepCopy, a file read in part is copied as read to filters.~cs followed by the
        // first free number. The table is then treated as read in full.
        store.setPartialFilePolicy(TableFileStore::PartialFilePolicy::KeepCopy);
        auto table = std::make_unique<RecordTable>(filterSchema());
        // The first store takes ~cs1; the second finds it taken and takes ~cs2.
        const std::string kept = dir.file("filters.~cs" + std::to_string(copy));
        EXPECT_EQ(store.openTable(*table),
                  "'x' - неверное целое значение для поля 'ID'\nФайл в том виде, в каком "
                  "он был прочитан, сохранен как \"" +
                      kept + "\".");
        EXPECT_EQ(readFileBytes(kept), file);
        EXPECT_TRUE(store.readInFull(*table));
        if (copy == 2) {
            EXPECT_EQ(store.saveTable(*table), std::nullopt);
            EXPECT_EQ(readFileBytes(path), kFilterHeader + filterLine("one", 1));
            // Saving after the second copy replaces the table file but leaves ~cs1 as it was.
            EXPECT_EQ(readFileBytes(dir.file("filters.~cs1")), file) << "an earlier copy is never replaced";
        }
    }
}

TEST(TableFileStoreSaving, AFileThatCouldNotBeReadIsLeftAlone) {
    ScratchFolder dir;
    const std::string path = dir.file("filters.cs");
    writeFileBytes(path, "");
    // One byte over the limit, so the open fails and nothing is read.
    fs::resize_file(path, kMaxTableFileBytes + 1);
    TableFileStore store(dir.path());
    store.setPartialFilePolicy(TableFileStore::PartialFilePolicy::KeepCopy);
    auto table = std::make_unique<RecordTable>(filterSchema());
    EXPECT_NE(store.openTable(*table), std::nullopt);
    // A file that could not be read is neither saved over nor copied, though saveTable reports no
    // failure.
    EXPECT_EQ(store.saveTable(*table), std::nullopt);
    EXPECT_EQ(fs::file_size(path), kMaxTableFileBytes + 1);
    EXPECT_FALSE(fs::exists(dir.file("filters.~cs1")));
}

TEST(TableFileStoreSaving, ASaveWaitsForTheDataFolderAndCleansUpAfterAKilledWriter) {
    ScratchFolder dir;
    // Temporary files in both the fixed and the random-middle naming, as a killed save would leave
    // them.
    writeFileBytes(dir.file("filters.$$$"), "left by a killed writer");
    writeFileBytes(dir.file("filters.Ab12Cd.$$$"), "left by a killed writer");
    TableFileStore store(dir.path());
    // A zero wait makes the busy case fail at once.
    store.setLockWait(std::chrono::milliseconds(0));
    auto table = openTable(filterSchema());
    {
        // Another program holds the folder.
        const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        // flock locks taken through separate opens conflict even within one process, so the store
        // sees the folder as held.
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        EXPECT_EQ(store.saveTable(*table),
                  "Папка \"" + dir.path() + "\" занята другой программой; повторите позже.");
        ::close(fd);
    }
    // The refused save wrote nothing.
    EXPECT_FALSE(fs::exists(dir.file("filters.cs")));
    EXPECT_EQ(store.saveTable(*table), std::nullopt);
    EXPECT_EQ(readFileBytes(dir.file("filters.cs")), kFilterHeader);
    // The successful save removes the leftover temporary files of both namings.
    EXPECT_FALSE(fs::exists(dir.file("filters.$$$")));
    EXPECT_FALSE(fs::exists(dir.file("filters.Ab12Cd.$$$")));
}

} // namespace
} // namespace vdx::test
