/*
 * Checks that importing a service configuration file adds filter sets to the filter table and can
 * set the LAT mask. Each test builds XML with configuration() and filterElement(), writes it
 * through importText() into a scratch folder and calls importServiceConfiguration(). It then
 * compares the ImportResult and the rows read back through storedSets() or storedNames() with what
 * it expects. The fixture opens the filter table and installs the FilterSets hooks before any row
 * is added, so every stored row gets its ID from those hooks. lat starts as "unchanged", so a test
 * can tell whether the import wrote it.
 */
#include "config/filter_sets.h"
#include "log_fixture.h"
#include "tables/codepage.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace vdx::test {
namespace {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    // The folder name joins the process ID with a counter kept per process, so two fixtures in one
    // run and two test processes running at once get different folders. remove_all first clears
    // anything left behind under the same name.
    ScratchFolder() {
        // Shared by every ScratchFolder. serial++ yields the old value, so the first folder of a
        // process ends in "_0".
        static std::atomic<int> serial{0};
        m_path = fs::temp_directory_path() /
                 ("vdx_import_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    // Uses the error_code overload, so a removal that fails cannot throw out of a destructor.
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // Copying is deleted because each copy would remove the same folder in its destructor.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Only joins the name to the folder path; the file need not exist yet.
    std::string file(std::string_view name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// Put before every configuration() text so the parser reads the bytes as Windows-1251.
// importText() converts its UTF-8 input to match.
constexpr const char* kDeclaration1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";

// A Filter element from its children, written as name → text; a text starting with "<" is
// written as element content.
std::string filterElement(const std::vector<std::pair<std::string, std::string>>& children) {
    // Texts are pasted in without escaping, so "&amp;" reaches the parser as an entity. For
    // example, {"Name", "x"} gives the line "    <Name>x</Name>" ending in CRLF.
    std::string out = "  <Filter>\r\n";
    for (const auto& [name, text] : children)
        out += "    <" + name + ">" + text + "</" + name + ">\r\n";
    return out + "  </Filter>\r\n";
}

// The body goes in unchanged, so a test can also place LAT, comments or other elements directly
// under the root.
std::string configuration(const std::string& body) {
    return std::string(kDeclaration1251) + "<Configuration>\r\n" + body + "</Configuration>\r\n";
}

// The filter sets as the fields the import fills, keyed by ID.
struct StoredSet {
    // The fields are filled in this order by storedSets(). The defaulted == compares every member,
    // so comparing two maps also checks that Traf and Curr are null.
    std::string name, path, mask, db, hostPath, hostMask, hostDb, rPath;
    bool trafNull = true, currNull = true;
    bool operator==(const StoredSet&) const = default;
};

class ServiceImportTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so filters and prices exist before sets
    // takes them. The hooks are installed after open() so that every later append gets an ID.
    ServiceImportTest() : filters(filterSchema()), prices(priceSchema()), sets(filters, prices) {
        filters.open();
        sets.installHooks();
    }

    // Writes the text as Windows-1251 and imports it.
    ImportResult importText(const std::string& utf8) {
        // The same file name is used on every call, and trunc makes each call replace the previous
        // text.
        const std::string path = folder.file("config.vdf");
        // The temporary stream is flushed and closed at the end of this statement, before the
        // import opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << utf8ToCp1251(utf8);
        // lat is passed by reference, so a LAT element in the file overwrites the fixture's value.
        return importServiceConfiguration(path, filters, lat);
    }

    // Keyed by the ID column and not by row position, so the map lists sets in ID order. Two rows
    // with the same ID would leave only the later one.
    std::map<int64_t, StoredSet> storedSets() const {
        std::map<int64_t, StoredSet> out;
        for (RowId r = 0; r < filters.storedRows(); ++r) {
            auto text = [&](int f) { return std::string(filters.textAt(r, f)); };
            out[filters.intAt(r, FilterField::ID)] = {text(FilterField::Name),
                                                      text(FilterField::Path),
                                                      text(FilterField::Mask),
                                                      text(FilterField::DB),
                                                      text(FilterField::HostPath),
                                                      text(FilterField::HostMask),
                                                      text(FilterField::HostDB),
                                                      text(FilterField::rPath),
                                                      filters.isNullAt(r, FilterField::Traf),
                                                      filters.isNullAt(r, FilterField::Curr)};
        }
        return out;
    }

    // Names come out in ID order, taken from storedSets(), and not in row order.
    std::vector<std::string> storedNames() const {
        std::vector<std::string> out;
        for (const auto& [id, set] : storedSets())
            out.push_back(set.name);
        return out;
    }

    ScratchFolder folder;
    RecordTable filters;
    RecordTable prices;
    FilterSets sets;
    // A sentinel: a test that expects no LAT change checks that this text is still here.
    std::string lat = "unchanged";
};

// The existing row has ID 5, and initIdCounter() runs after it is appended, so new sets get 6 and
// 7. "Disabled" has PackLogEnable 0 and gets no ID.
TEST_F(ServiceImportTest, EnabledFiltersBecomeSetsWithNewIdsAboveTheHighest) {
    std::vector<Cell> existing(FilterField::Count);
    existing[FilterField::Name] = Cell::text("kept");
    existing[FilterField::ID] = Cell::integer(5);
    filters.appendRow(existing);
    sets.initIdCounter();

    const ImportResult result = importText(configuration(
        filterElement({{"Name", "Internet"},
                       {"PackLogEnable", "1"},
                       {"PackLogFilenameTemplate", "D:\\Logs\\%Y\\%m\\pack%d.log"},
                       {"PackLogDbTable", "packets"},
                       {"HostHeaderLogging",
                        "<FileTemplate>D:\\Hosts\\hh%d.log</FileTemplate><DbTable>hosts</DbTable>"}}) +
        filterElement(
            {{"Name", "Disabled"}, {"PackLogEnable", "0"}, {"PackLogFilenameTemplate", "D:\\Off\\p%d.log"}}) +
        filterElement({{"Name", "Mail"},
                       {"PackLogEnable", "1"},
                       {"PackLogFilenameTemplate", "C:\\Mail\\mail.log"},
                       {"PackLogDbTable", ""}})));

    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.added, (std::vector<std::string>{"Internet", "Mail"}));
    // Each template is split at the last backslash before its first '%'.
    // "D:\\Logs\\%Y\\%m\\pack%d.log" becomes path "D:\\Logs" and mask "%Y\\%m\\pack%d.log". A
    // template with no '%', like Mail's, goes whole into Path with an empty mask.
    const std::map<int64_t, StoredSet> expected{
        {5, {"kept", "", "", "", "", "", "", "", true, true}},
        {6,
         {"Internet", "D:\\Logs", "%Y\\%m\\pack%d.log", "packets", "D:\\Hosts", "hh%d.log", "hosts", "", true,
          true}},
        {7, {"Mail", "C:\\Mail\\mail.log", "", "", "", "", "", "", true, true}},
    };
    EXPECT_EQ(storedSets(), expected);
    // With no LAT element the result reports latSet false and lat keeps its sentinel.
    EXPECT_FALSE(result.latSet);
    EXPECT_EQ(lat, "unchanged");
}

struct EnableCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> switches;
    bool imported;
};

// A PackLogEnable element decides on its own, whatever order it comes in. PackLogDest counts only
// when PackLogEnable is absent. The switch must be exactly "1": " 1" and "" do not enable.
TEST_F(ServiceImportTest, PackLogEnableDecidesAndPackLogDestOnlyStandsInForIt) {
    const EnableCase cases[] = {
        {"enable 1", {{"PackLogEnable", "1"}}, true},
        {"enable 0, dest 1", {{"PackLogEnable", "0"}, {"PackLogDest", "1"}}, false},
        {"dest 1 alone", {{"PackLogDest", "1"}}, true},
        {"dest 0 alone", {{"PackLogDest", "0"}}, false},
        {"enable 1, dest 0", {{"PackLogDest", "0"}, {"PackLogEnable", "1"}}, true},
        {"enable with blanks", {{"PackLogEnable", " 1"}}, false},
        {"enable empty", {{"PackLogEnable", ""}}, false},
        {"neither", {}, false},
    };
    for (const auto& c : cases) {
        // Cleared for each case so storedRows() counts only this case's import.
        filters.clearRows();
        auto children = c.switches;
        // Name is put first so the case label becomes the set's name.
        children.insert(children.begin(), {"Name", c.label});
        const ImportResult result = importText(configuration(filterElement(children)));
        ASSERT_TRUE(result.ok()) << c.label << ": " << result.error;
        EXPECT_EQ(filters.storedRows(), c.imported ? 1u : 0u) << c.label;
    }
}

struct HostCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> children;
    const char* hostPath;
    const char* hostMask;
    const char* hostDb;
};

// A HostHeaderLogging element, even an empty one, decides the host fields, and HhLogDest and its
// template and table are then ignored. Its DbTable and FileTemplate children are read in either
// order. Without the element, only HhLogDest "1" fills the host fields from HhLogFilenameTemplate
// and HhLogDbTable.
TEST_F(ServiceImportTest, HostHeaderLoggingTakesPrecedenceOverHhLogDest) {
    const std::pair<std::string, std::string> hhOn{"HhLogDest", "1"}, hhOff{"HhLogDest", "0"},
        hhTemplate{"HhLogFilenameTemplate", "E:\\Old\\old%d.log"}, hhDb{"HhLogDbTable", "oldhosts"},
        header{"HostHeaderLogging",
               "<DbTable>newhosts</DbTable><FileTemplate>F:\\New\\%Y\\n%d.log</FileTemplate>"};
    const HostCase cases[] = {
        {"header and dest 1", {hhOn, hhTemplate, hhDb, header}, "F:\\New", "%Y\\n%d.log", "newhosts"},
        {"header and dest 0", {header, hhOff, hhTemplate, hhDb}, "F:\\New", "%Y\\n%d.log", "newhosts"},
        {"dest 1 alone", {hhOn, hhTemplate, hhDb}, "E:\\Old", "old%d.log", "oldhosts"},
        {"dest 0 alone", {hhOff, hhTemplate, hhDb}, "", "", ""},
        {"empty header", {{"HostHeaderLogging", ""}, hhOn, hhTemplate, hhDb}, "", "", ""},
        {"nothing", {}, "", "", ""},
    };
    for (const auto& c : cases) {
        filters.clearRows();
        auto children = c.children;
        // PackLogEnable 1 makes each case store exactly one row, so row 0 can be inspected.
        children.insert(children.begin(), {{"Name", c.label}, {"PackLogEnable", "1"}});
        const ImportResult result = importText(configuration(filterElement(children)));
        ASSERT_TRUE(result.ok()) << c.label << ": " << result.error;
        ASSERT_EQ(filters.storedRows(), 1u) << c.label;
        EXPECT_EQ(filters.textAt(0, FilterField::HostPath), c.hostPath) << c.label;
        EXPECT_EQ(filters.textAt(0, FilterField::HostMask), c.hostMask) << c.label;
        EXPECT_EQ(filters.textAt(0, FilterField::HostDB), c.hostDb) << c.label;
    }
}

TEST_F(ServiceImportTest, LatRangeBecomesTheLocalMask) {
    const ImportResult result = importText(configuration("  <LAT>192.168.0.0,192.168.0.255</LAT>\r\n"));
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_TRUE(result.latSet);
    EXPECT_EQ(lat, "192.168.0.*");
    EXPECT_EQ(filters.storedRows(), 0u);
}

// The Filter and the LAT inside Group are skipped. The LAT at the root holds an element instead of
// text, so it leaves lat as it was without failing the import.
TEST_F(ServiceImportTest, OnlyChildrenOfTheRootAreLookedAt) {
    const ImportResult result = importText(
        configuration("  <Group>" + filterElement({{"Name", "nested"}, {"PackLogEnable", "1"}}) +
                      "<LAT>10.0.0.0,10.0.0.9</LAT></Group>\r\n  <LAT><From>10.0.0.0</From></LAT>\r\n"));
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(filters.storedRows(), 0u);
    EXPECT_FALSE(result.latSet);
    EXPECT_EQ(lat, "unchanged");
}

struct KeptCase {
    const char* name;
    std::string body;
    std::vector<std::string> added;
    std::string lat;
    bool ok;
};

// The import keeps only what it reads of the file; what it does with that is as if it kept it all.
TEST_F(ServiceImportTest, WhatIsNotKeptChangesNothing) {
    const std::string enabled = filterElement({{"Name", "one"}, {"PackLogEnable", "1"}});
    const std::string failing = filterElement({{"Name", "bad"}, {"PackLogEnable", "<b>1</b>"}});
    // Expected: the last LAT that sets a mask wins. An empty LAT, or one holding an element, keeps
    // the earlier mask. A failing filter stops the import after "one" is added, so the later LAT
    // is never applied. Only the first Name child is read. Filters nested in other elements,
    // disabled filters, empty Filters and comments are passed over, and a repeated filter is added
    // twice.
    const KeptCase cases[] = {
        {"the last LAT counts",
         "<LAT>10.0.0.0,10.0.0.255</LAT><LAT>10.1.0.0,10.1.0.255</LAT>",
         {},
         "10.1.0.*",
         true},
        {"a LAT that sets nothing leaves the earlier one",
         "<LAT>10.0.0.0,10.0.0.255</LAT><LAT/><LAT><x/></LAT>",
         {},
         "10.0.0.*",
         true},
        {"a LAT after a failing filter is not reached",
         "<LAT>10.0.0.0,10.0.0.255</LAT>" + enabled + failing + "<LAT>10.1.0.0,10.1.0.255</LAT>",
         {"one"},
         "10.0.0.*",
         false},
        {"only the first child of a name is read",
         "<Filter><PackLogEnable>1</PackLogEnable><Name>first</Name><Name><x/></Name></Filter>",
         {"first"},
         "unchanged",
         true},
        {"disabled and other elements in between",
         "<Other a='1'><Filter><Name>deep</Name><PackLogEnable>1</PackLogEnable></Filter></Other>" +
             filterElement({{"Name", "off"}, {"PackLogEnable", "0"}}) + "<Filter/>" + enabled + "<!-- x -->" +
             enabled,
         {"one", "one"},
         "unchanged",
         true},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        filters.clearRows();
        // The fixture is reused across cases, so the sentinel is restored before each import.
        lat = "unchanged";
        const ImportResult result = importText(configuration(c.body));
        EXPECT_EQ(result.ok(), c.ok) << result.error;
        EXPECT_EQ(result.added, c.added);
        EXPECT_EQ(lat, c.lat);
    }
}

TEST_F(ServiceImportTest, AnElementWithMoreAttributesThanAConfigurationHasImportsNothing) {
    // Each attribute's value is itself "=". For example, attributes(2) gives " a0='=' a1='='".
    auto attributes = [](int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += " a" + std::to_string(i) + "='='";
        return out;
    };
    const std::string enabled = filterElement({{"Name", "one"}, {"PackLogEnable", "1"}});
    const std::string many(1000, '=');
    // 256 attributes still import. With 257, the import is refused before any set is stored, even
    // the enabled filter that comes before the element.
    const std::pair<std::string, bool> cases[] = {
        {"<Other" + attributes(256) + "/>", true},
        {"<Other" + attributes(257) + "/>", false},
        // Equals signs outside start tags are no attributes.
        {"<!-- a" + many + " -->", true},
        {"<Other><![CDATA[ <a " + many + "> ]]></Other>", true},
        {"<?pi " + many + "?>", true},
        {"<Other>" + many + "</Other>", true},
    };
    for (const auto& [body, ok] : cases) {
        SCOPED_TRACE(body.substr(0, 40));
        filters.clearRows();
        const ImportResult result = importText(configuration(enabled + body + enabled));
        EXPECT_EQ(result.ok(), ok) << result.error;
        // Two rows, because the enabled filter comes both before and after the element under test.
        EXPECT_EQ(filters.storedRows(), ok ? 2u : 0u);
        if (!ok) {
            // The error text starts with the same text tooManyAttributes(256) builds.
            EXPECT_TRUE(result.error.starts_with(import_text::tooManyAttributes(256))) << result.error;
        }
    }
    // Nor are those of a document type declaration.
    const ImportResult declared =
        importText(std::string(kDeclaration1251) + "<!DOCTYPE Configuration [ <!ENTITY e \"" + many +
                   "\"> <!-- ' --> ]>\r\n<Configuration>" + enabled + "</Configuration>");
    EXPECT_TRUE(declared.ok()) << declared.error;
}

// "&amp;" in the name arrives as "&", and the Cyrillic path is split at the last backslash before
// the first '%', as for Latin paths.
TEST_F(ServiceImportTest, CyrillicNamesAndPathsOfAWindows1251FileArriveIntact) {
    const ImportResult result = importText(
        configuration(filterElement({{"Name", "Бухгалтерия &amp; склад"},
                                     {"PackLogEnable", "1"},
                                     {"PackLogFilenameTemplate", "D:\\Журналы\\%Y\\пакеты%d.log"}})));
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.added, (std::vector<std::string>{"Бухгалтерия & склад"}));
    ASSERT_EQ(filters.storedRows(), 1u);
    EXPECT_EQ(filters.textAt(0, FilterField::Path), "D:\\Журналы");
    EXPECT_EQ(filters.textAt(0, FilterField::Mask), "%Y\\пакеты%d.log");
}

TEST_F(ServiceImportTest, Utf8FileWithoutDeclarationIsReadAsUtf8) {
    // Raw UTF-8 bytes are written directly, not through importText(), so the file has no
    // declaration and no Windows-1251 conversion.
    const std::string path = folder.file("utf8.vdf");
    std::ofstream(path, std::ios::binary) << "<Configuration><Filter><Name>Шлюз</Name>"
                                             "<PackLogEnable>1</PackLogEnable></Filter></Configuration>";
    const ImportResult result = importServiceConfiguration(path, filters, lat);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Шлюз"}));
}

TEST_F(ServiceImportTest, MalformedFileImportsNothing) {
    const std::string good = filterElement({{"Name", "first"}, {"PackLogEnable", "1"}});
    // The cases are a mismatched end tag after a good filter and a LAT, a text with its last 5
    // characters cut off, a declaration with no root, a second root element and an empty file. In
    // each one nothing is added, not even the good filter that comes first.
    const std::string cases[] = {
        configuration(good + "  <LAT>10.0.0.0,10.0.0.255</LAT>\r\n  <Filter><Name>x</Nme></Filter>\r\n"),
        configuration(good).substr(0, configuration(good).size() - 5),
        std::string(kDeclaration1251),
        configuration(good) + "<Second/>",
        "",
    };
    for (const std::string& text : cases) {
        const ImportResult result = importText(text);
        EXPECT_FALSE(result.ok()) << text;
        // rfind with position 0 tests for a prefix. npos means the error does not start with
        // kCannotOpen, so the file was opened and the failure came from its content.
        EXPECT_EQ(result.error.rfind(import_text::kCannotOpen, 0), std::string::npos) << result.error;
        EXPECT_TRUE(result.added.empty());
        EXPECT_EQ(filters.storedRows(), 0u) << text;
        EXPECT_EQ(lat, "unchanged") << text;
    }
}

// The second filter's Name holds an element, which ends the import with kNotSingleTextNode. The
// first set stays stored, and neither the third filter nor the LAT is reached.
TEST_F(ServiceImportTest, ElementWhereTextIsReadEndsTheImportAndKeepsEarlierSets) {
    const ImportResult result = importText(configuration(
        filterElement({{"Name", "first"}, {"PackLogEnable", "1"}}) +
        filterElement({{"Name", "<First>second</First>"}, {"PackLogEnable", "1"}}) +
        filterElement({{"Name", "third"}, {"PackLogEnable", "1"}}) + "  <LAT>10.0.0.0,10.0.0.255</LAT>\r\n"));
    EXPECT_EQ(result.error, import_text::kNotSingleTextNode);
    EXPECT_EQ(result.added, (std::vector<std::string>{"first"}));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"first"}));
    // Browse means the import left no insert half-finished in the table.
    EXPECT_EQ(filters.state(), RecordTable::EditState::Browse);
    EXPECT_EQ(lat, "unchanged");

    // The switch itself is read the same way.
    filters.clearRows();
    const ImportResult sw =
        importText(configuration(filterElement({{"Name", "x"}, {"PackLogEnable", "<b>1</b>"}})));
    EXPECT_EQ(sw.error, import_text::kNotSingleTextNode);
    EXPECT_EQ(filters.storedRows(), 0u);
}

TEST_F(ServiceImportTest, FileThatCannotBeOpenedNamesTheSystemError) {
    const ImportResult missing = importServiceConfiguration(folder.file("absent.vdf"), filters, lat);
    // The expected error is kCannotOpen, then the numeric errno, then ")". A missing file gives
    // ENOENT.
    EXPECT_EQ(missing.error, std::string(import_text::kCannotOpen) + std::to_string(ENOENT) + ")");
    EXPECT_EQ(filters.storedRows(), 0u);
}

TEST_F(ServiceImportTest, OnlyARegularFileOfBoundedSizeIsRead) {
    // Each case makes something at the path that should not be read. The expected error is
    // kCannotOpen, the path, ": ", the case's reason and ")", and no row is stored.
    for (const Unreadable& c : unreadableThings(kMaxImportBytes)) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string("config-") + c.name);
        c.make(path);
        EXPECT_EQ(importServiceConfiguration(path, filters, lat).error,
                  std::string(import_text::kCannotOpen) + path + ": " + c.reason + ")");
        EXPECT_EQ(filters.storedRows(), 0u);
    }
}

// The table is empty and initIdCounter() is never called, so the two imports get IDs 1 and 2. A
// set with the same name is not merged with the first.
TEST_F(ServiceImportTest, ImportingTheSameFileAgainAddsItsSetsAgain) {
    const std::string text = configuration(filterElement({{"Name", "gate"}, {"PackLogEnable", "1"}}));
    ASSERT_TRUE(importText(text).ok());
    ASSERT_TRUE(importText(text).ok());
    const auto stored = storedSets();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.begin()->first, 1);
    EXPECT_EQ(std::next(stored.begin())->first, 2);
}

// The row is opened for editing and changed but not posted. The import stores that edit first, so
// "edited" appears instead of "before".
TEST_F(ServiceImportTest, PendingEditIsStoredBeforeTheImport) {
    std::vector<Cell> existing(FilterField::Count);
    existing[FilterField::Name] = Cell::text("before");
    filters.appendRow(existing);
    filters.moveFirst();
    filters.editRow();
    filters.setField(FilterField::Name, Cell::text("edited"));

    ASSERT_TRUE(importText(configuration(filterElement({{"Name", "new"}, {"PackLogEnable", "1"}}))).ok());
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"edited", "new"}));
}

// A pending edit that the store refuses (here the ID of another set) ends the import with the
// store's text before anything is read: the edit is dropped, the stored sets and LAT stay as they
// were and the table is left browsing.
TEST_F(ServiceImportTest, APendingEditTheStoreRefusesEndsTheImportWithItsText) {
    // Both rows get IDs from the installed hooks; the size check on before shows that the two IDs
    // differ.
    std::vector<Cell> existing(FilterField::Count);
    existing[FilterField::Name] = Cell::text("first");
    filters.appendRow(existing);
    existing[FilterField::Name] = Cell::text("second");
    filters.appendRow(existing);
    const auto before = storedSets();
    ASSERT_EQ(before.size(), 2u);
    filters.moveFirst();
    filters.editRow();
    // Gives the first row the highest ID already taken, which the store refuses when it posts the
    // pending edit.
    filters.setField(FilterField::ID, Cell::integer(before.rbegin()->first));

    const ImportResult result = importText(configuration(
        "  <LAT>10.0.0.1-10.0.0.9</LAT>\r\n" + filterElement({{"Name", "new"}, {"PackLogEnable", "1"}})));
    // The error is exactly the store's own text, and the LAT element earlier in the file is not
    // applied.
    EXPECT_EQ(result.error, store_text::kDuplicate);
    EXPECT_TRUE(result.added.empty());
    EXPECT_EQ(storedSets(), before);
    EXPECT_EQ(lat, "unchanged");
    EXPECT_EQ(filters.state(), RecordTable::EditState::Browse);
}

} // namespace
} // namespace vdx::test
