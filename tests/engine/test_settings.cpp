/*
 * Tests reading and writing the program's settings in an INI file. readSettings() fills a Settings
 * from a loaded IniFile and can move old [Filters] and [HostNames] sections into empty filter and
 * resolv tables; writeIniFile() writes the settings back. storeWindowGeometry() writes the window
 * place only when SavePoz is set. A few free functions are tested on their own: password
 * scrambling, colour text and placing the rules window. Each fixture test works on one file in a
 * fresh temporary folder. readBack() loads that file into a new IniFile and throwaway tables, so
 * it sees only what reached the disk.
 */
#include "config/filter_sets.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "log_fixture.h"
#include "tables/address.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace vdx;
namespace fs = std::filesystem;

namespace {

// The exact bytes writeIniFile() produces for a default Settings: CRLF line ends, a blank line
// between sections, and colours as "$" and hex digits. There is no FTPPass key and no window
// place, because storeWindowGeometry() writes those.
const char* const kDefaultFile = "[Main]\r\n"
                                 "AutoRulez=0\r\n"
                                 "OnlyRulez=0\r\n"
                                 "ShowRulez=1\r\n"
                                 "AbsRulez=1\r\n"
                                 "MirrorRulez=1\r\n"
                                 "ShowHints=0\r\n"
                                 "PozCountDay=2\r\n"
                                 "AutoSave=1\r\n"
                                 "FormatSum=0\r\n"
                                 "SavePoz=1\r\n"
                                 "GrafColorRecv=$800080\r\n"
                                 "GrafColorSend=$800000\r\n"
                                 "GrafFontName=Tahoma\r\n"
                                 "GrafFontSize=8\r\n"
                                 "GrafShowValue=0\r\n"
                                 "UserCurrency=\r\n"
                                 "FTPUser=\r\n"
                                 "FTPHost=\r\n"
                                 "FTPPort=21\r\n"
                                 "CPUsage=10\r\n"
                                 "AutoFTP=0\r\n"
                                 "Resolv=1\r\n"
                                 "AddrFromHTTP=1\r\n"
                                 "LAT=\r\n"
                                 "OneMb=1048576\r\n"
                                 "\r\n"
                                 "[CopyToBuffer]\r\n"
                                 "SRC=1\r\n"
                                 "DST=1\r\n"
                                 "OnlySel=0\r\n"
                                 "Total=1\r\n"
                                 "Format=0\r\n";

class SettingsTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer. A failed
    // ASSERT here stops the test before it uses an empty dir.
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "vdx-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
        path = (dir / "vdxAnalyzer.ini").string();

        // The tables are opened before readSettings() can append rows from the old sections.
        filters.open();
        resolv.open();
        // The filter-set table's own rules give the IDs.
        filterSets.installHooks();
    }
    // Uses the error_code overload so a failed removal does not throw during teardown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void writeBytes(const std::string& bytes) const { test::writeFileBytes(path, bytes); }
    std::string readBytes() const { return test::readFileBytes(path); }
    /// Loads the file and reads the settings the way the start of the program does.
    bool readFromFile(Settings& s) {
        ini.load(path);
        return readSettings(ini, s, &filters, &resolv);
    }
    // A fresh IniFile and tables keep the fixture's objects out of the read, so the result comes
    // from the disk alone.
    Settings readBack() {
        IniFile again;
        again.load(path);
        Settings s;
        RecordTable f(filterSchema()), r(resolvSchema());
        readSettings(again, s, &f, &r);
        return s;
    }

    fs::path dir;
    std::string path;
    IniFile ini;
    RecordTable filters{filterSchema()};
    RecordTable resolv{resolvSchema()};
    RecordTable prices{priceSchema()};
    FilterSets filterSets{filters, prices};
};

TEST_F(SettingsTest, WithoutAFileEveryOptionHasItsDefault) {
    Settings s;
    // Changed away from the defaults to show that reading replaces every field instead of keeping
    // old values.
    s.AutoSave = false; // whatever was there is replaced
    s.SaveWidth = 1;
    EXPECT_FALSE(readFromFile(s));
    EXPECT_EQ(s, Settings{});
    EXPECT_EQ(s.SaveWidth, 802);
    EXPECT_EQ(s.SaveHeight, 600);
    EXPECT_EQ(s.SaveFilterHeight, 80);
    EXPECT_EQ(s.SaveSrcHeight, 120);
    // The rules window sits at the main window's right edge with its height.
    EXPECT_EQ(s.RulPozX, 802);
    EXPECT_EQ(s.RulPozY, 0);
    EXPECT_EQ(s.RulHeight, 600);
    EXPECT_TRUE(s.rules.empty());
    EXPECT_EQ(filters.storedRows(), 0u);
    EXPECT_EQ(resolv.storedRows(), 0u);
    // Reading alone never creates the file.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SettingsTest, DefaultsAreWrittenInTheirTextForms) {
    Settings s;
    readFromFile(s);
    writeIniFile(ini, s);
    EXPECT_EQ(readBytes(), kDefaultFile);
}

TEST_F(SettingsTest, EveryOptionSurvivesAWriteAndARead) {
    Settings s;
    s.AutoRulez = true;
    s.OnlyRulez = true;
    s.ShowRulez = false;
    s.AbsRulez = false;
    s.MirrorRulez = false;
    s.ShowHints = true;
    s.PozCountDay = 5;
    s.AutoSave = false;
    s.FormatSum = 2;
    s.SavePoz = true;
    s.GrafColorRecv = 0x00FF00;
    s.GrafColorSend = 0x0000FF;
    s.GrafFontName = "Arial Narrow";
    s.GrafFontSize = 11;
    s.GrafShowValue = true;
    s.UserCurrency = "грн";
    s.FTPUser = "учёт";
    s.FTPPass = "пароль-1";
    s.FTPHost = "ftp.example.org";
    s.FTPPort = "2121";
    s.CPUsage = 3;
    s.AutoFTP = true;
    s.Resolv = 0;
    s.AddrFromHTTP = false;
    s.LAT = "10.1.*.*";
    s.OneMb = "1000000";
    s.SaveTop = 11;
    s.SaveLeft = 22;
    s.SaveHeight = 333;
    s.SaveWidth = 444;
    s.SaveSrcHeight = 55;
    s.SaveFilterHeight = 66;
    s.RulPozX = 777;
    s.RulPozY = 88;
    s.RulHeight = 99;
    // The five flags are compared in the order the CopyToBuffer fields are declared.
    s.CopyToBuffer = {false, false, true, false, true};
    s.rules = {{"IPSrc 10.0.0.* show", "10.0.0.*", "0", "$0000FF", "1", "1"},
               {"Proto udp hide", "udp", "4", "$00FF00", "0", "0"}};

    ini.load(path);
    writeIniFile(ini, s);
    // The window place is written only by this call, and SavePoz is true, so the geometry fields
    // also take part in the round trip.
    storeWindowGeometry(ini, s);

    Settings expected = s;
    // Reading does not unscramble, so what comes back is the scrambled text, and the write records
    // it in storedPassword.
    expected.FTPPass = scramblePassword("пароль-1");
    expected.storedPassword = expected.FTPPass;
    EXPECT_EQ(s.storedPassword, expected.storedPassword);
    EXPECT_EQ(readBack(), expected);
}

TEST_F(SettingsTest, RulesWindowPlaceDefaultsFollowTheStoredMainWindow) {
    writeBytes("[Main]\r\nSaveTop=50\r\nSaveLeft=100\r\nSaveHeight=500\r\nSaveWidth=700\r\n");
    Settings s;
    readFromFile(s);
    // Derived from the stored window: x = SaveLeft 100 + SaveWidth 700 = 800, y = SaveTop 50,
    // height = SaveHeight 500.
    EXPECT_EQ(s.RulPozX, 800);
    EXPECT_EQ(s.RulPozY, 50);
    EXPECT_EQ(s.RulHeight, 500);
}

TEST_F(SettingsTest, ValuesOutsideTheirControlsRangeAreLimited) {
    writeBytes("[Main]\r\nGrafFontSize=40\r\nCPUsage=-3\r\nFormatSum=7\r\nPozCountDay=0\r\nResolv=9\r\n"
               "AutoFTP=5\r\nAutoSave=0x0\r\nGrafColorRecv=purple\r\n");
    Settings s;
    readFromFile(s);
    // The font size is kept to 5..12, so 40 becomes 12 and 2 becomes 5. CPUsage -3 becomes 0,
    // FormatSum 7 becomes 2, and PozCountDay is kept between 1 and kSummaryGridColumns. Resolv 9
    // becomes 1. A colour that is not a number falls back to its default.
    EXPECT_EQ(s.GrafFontSize, 12);
    EXPECT_EQ(s.CPUsage, 0);
    EXPECT_EQ(s.FormatSum, 2);
    EXPECT_EQ(s.PozCountDay, 1);
    EXPECT_EQ(s.Resolv, 1);
    EXPECT_TRUE(s.AutoFTP);   // any non-zero number is on
    EXPECT_FALSE(s.AutoSave); // hexadecimal zero
    EXPECT_EQ(s.GrafColorRecv, 0x800080);

    writeBytes("[Main]\r\nGrafFontSize=2\r\nPozCountDay=99\r\n");
    readFromFile(s);
    EXPECT_EQ(s.GrafFontSize, 5);
    EXPECT_EQ(s.PozCountDay, kSummaryGridColumns);
}

// Main, CopyToBuffer, HostNames and Filters are recognised whatever their letter case. Any other
// section becomes a rule. The read returns false because the only rule title already ends in
// "show".
TEST_F(SettingsTest, FixedSectionsInAnyLetterCaseAreNotRules) {
    writeBytes("[main]\r\nAutoRulez=1\r\n[COPYTOBUFFER]\r\nSRC=0\r\n[hostnames]\r\n[FILTERS]\r\n"
               "[PortDst 80 show]\r\nValue=80\r\nType=3\r\n");
    Settings s;
    EXPECT_FALSE(readFromFile(s));
    EXPECT_TRUE(s.AutoRulez);
    EXPECT_FALSE(s.CopyToBuffer.SRC);
    ASSERT_EQ(s.rules.size(), 1u);
    EXPECT_EQ(s.rules[0].title, "PortDst 80 show");
}

TEST_F(SettingsTest, TitlesWithoutShowOrHideAreCompleted) {
    struct Case {
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        {"IPSrc 10.0.0.1 show", "IPSrc 10.0.0.1 show"},
        {"PortDst 80 hide", "PortDst 80 hide"},
        {"showcase", "showcase"}, // anywhere in the title
        {"Proto tcp", "Proto tcp show"},
        {"IPDst 1.2.3.4 SHOW", "IPDst 1.2.3.4 SHOW show"}, // letter case as written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        writeBytes(std::string("[") + c.title + "]\r\nValue=x\r\n");
        Settings s;
        // A case counts as completed when reading must change the title. The test expects only
        // such a read to return true and to list the old title in sectionsToErase.
        const bool completed = std::string(c.title) != c.expected;
        EXPECT_EQ(readFromFile(s), completed);
        ASSERT_EQ(s.rules.size(), 1u);
        EXPECT_EQ(s.rules[0].title, c.expected);
        EXPECT_EQ(s.sectionsToErase,
                  completed ? std::vector<std::string>{c.title} : std::vector<std::string>{});
    }
}

TEST_F(SettingsTest, OldRuleTitleIsRewrittenWithoutTheOldSection) {
    writeBytes("[Main]\r\nAutoRulez=1\r\n"
               "[IPSrc 10.0.0.*]\r\nValue=10.0.0.*\r\nType=0\r\nColor=$0000FF\r\nChecked=1\r\nShow=1\r\n"
               "[PortSrc 25 hide]\r\nValue=25\r\nType=1\r\nColor=$00FF00\r\nChecked=0\r\nShow=0\r\n");
    Settings s;
    ASSERT_TRUE(readFromFile(s));
    ASSERT_EQ(s.rules.size(), 2u);
    EXPECT_EQ(s.rules[0], (Settings::Rule{"IPSrc 10.0.0.* show", "10.0.0.*", "0", "$0000FF", "1", "1"}));

    // The write removes the old section under the short title and then empties sectionsToErase.
    writeIniFile(ini, s);
    EXPECT_TRUE(s.sectionsToErase.empty());
    const IniFile back = [&] {
        IniFile f;
        f.load(path);
        return f;
    }();
    const auto names = back.sectionNames();
    // Rule sections follow the fixed sections in rule order, under their new titles, with their
    // values kept.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Main", "CopyToBuffer", "IPSrc 10.0.0.* show", "PortSrc 25 hide"}));
    EXPECT_EQ(back.readString("IPSrc 10.0.0.* show", "Color", ""), "$0000FF");
    EXPECT_EQ(back.readString("PortSrc 25 hide", "Show", ""), "0");
    Settings again = readBack();
    EXPECT_EQ(again.rules, s.rules);
    EXPECT_TRUE(again.sectionsToErase.empty());
}

TEST_F(SettingsTest, ValuesNotSetAreNotWrittenBack) {
    writeBytes("[IPDst 1.1.1.1 show]\r\n[Proto icmp show]\r\nColor=$FF0000\r\nValue=icmp\r\n");
    Settings s;
    readFromFile(s);
    ASSERT_EQ(s.rules.size(), 2u);
    // Defaults for missing keys: Value "Error", Type "-1", Color "-1", Checked "0", Show "1".
    EXPECT_EQ(s.rules[0], (Settings::Rule{"IPDst 1.1.1.1 show", "Error", "-1", "-1", "0", "1"}));
    writeIniFile(ini, s);
    IniFile back;
    back.load(path);
    // Only Checked and Show are written for a rule that had no keys. The Proto rule's keys come
    // back as Value, Color, Checked, Show, though the file had Color first.
    EXPECT_EQ(back.keyNames("IPDst 1.1.1.1 show"), (std::vector<std::string>{"Checked", "Show"}));
    EXPECT_EQ(back.keyNames("Proto icmp show"),
              (std::vector<std::string>{"Value", "Color", "Checked", "Show"}));
}

TEST_F(SettingsTest, DeletedRulesAndListedSectionsAreErased) {
    writeBytes("[IPSrc 1.1.1.1 show]\r\nValue=1.1.1.1\r\n[IPSrc 2.2.2.2 show]\r\nValue=2.2.2.2\r\n"
               "[Proto tcp show]\r\nValue=tcp\r\n[Notes]\r\nText=kept until listed\r\n");
    Settings s;
    readFromFile(s);
    ASSERT_EQ(s.rules.size(), 4u);
    // The first rule is deleted in the editor, the notes section is listed for erasure, and the
    // third rule is deleted and then added again under the same title.
    s.rules.erase(s.rules.begin());
    s.rules.erase(s.rules.begin() + 2);
    s.sectionsToErase = {"IPSrc 1.1.1.1 show", "notes", "Proto tcp show"};
    writeIniFile(ini, s);
    IniFile back;
    back.load(path);
    // "notes" removes [Notes] despite the letter case. Proto tcp show is listed for erasure but
    // survives because it is still a rule, so erasing happens before the rules are written.
    EXPECT_EQ(back.sectionNames(),
              (std::vector<std::string>{"Main", "CopyToBuffer", "IPSrc 2.2.2.2 show", "Proto tcp show"}));
}

TEST_F(SettingsTest, PasswordScrambling) {
    // 'a' (0x61) ^ 's' (0x73) = 0x12; 'b' ^ 'g' = 0x05
    EXPECT_EQ(scramblePassword("ab"), "1205");
    EXPECT_EQ(scramblePassword(""), "");
    EXPECT_EQ(unscramblePassword(""), "");
    for (const std::string password :
         {"x", "secret", "a password longer than the twenty-char key", "пароль"}) {
        SCOPED_TRACE(password);
        const std::string scrambled = scramblePassword(password);
        // "пароль" is twelve bytes in UTF-8, but the test expects two hex digits per letter, six
        // letters in all.
        const size_t chars = password == "пароль" ? 6 : password.size();
        EXPECT_EQ(scrambled.size(), 2 * chars);
        for (char c : scrambled)
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'));
        EXPECT_EQ(unscramblePassword(scrambled), password);
    }
    EXPECT_EQ(unscramblePassword("1205"), "ab");
    EXPECT_EQ(unscramblePassword("12"), "a");
    EXPECT_EQ(unscramblePassword("120"), "a"); // a last single character is ignored
    EXPECT_EQ(unscramblePassword("A0"), unscramblePassword("a0"));
    // A pair that is not hexadecimal counts as 32: 32 ^ 's' = 'S', 32 ^ 'g' = 'G'.
    EXPECT_EQ(unscramblePassword("zz-1"), "SG");
}

TEST_F(SettingsTest, UntouchedPasswordIsNotRewrittenAndAChangedOneIsScrambled) {
    // The value is read with the blanks around it trimmed and is not unscrambled. Written back
    // unchanged, the line keeps its original spacing.
    writeBytes("[Main]\r\nFTPPass =  12050A \r\n");
    Settings s;
    readFromFile(s);
    EXPECT_EQ(s.FTPPass, "12050A");
    EXPECT_EQ(s.storedPassword, "12050A");
    writeIniFile(ini, s);
    EXPECT_NE(readBytes().find("FTPPass =  12050A \r\n"), std::string::npos);

    s.FTPPass = "new secret";
    writeIniFile(ini, s);
    const std::string stored = readBack().FTPPass;
    // "new secret" has 10 characters, so it is scrambled to 20 hex digits, and storedPassword
    // follows the new text.
    EXPECT_EQ(stored.size(), 20u);
    EXPECT_EQ(stored, scramblePassword("new secret"));
    EXPECT_EQ(s.storedPassword, stored);
    EXPECT_EQ(unscramblePassword(s.storedPassword), "new secret");
}

TEST_F(SettingsTest, PortWrittenAsTypedReadsBackAsANumber) {
    struct Case {
        const char* typed;
        const char* readBack;
    };
    // The port is written exactly as typed. "abc" and "" read back as the default 21. "0x15" also
    // reads back as 21, which is the same number in hex, so this case alone cannot tell a hex read
    // from the default.
    for (const Case& c : {Case{"abc", "21"}, Case{"", "21"}, Case{"2121", "2121"}, Case{"0x15", "21"}}) {
        SCOPED_TRACE(c.typed);
        Settings s;
        readFromFile(s);
        s.FTPPort = c.typed;
        writeIniFile(ini, s);
        IniFile raw;
        raw.load(path);
        EXPECT_EQ(raw.readString("Main", "FTPPort", "?"), c.typed);
        EXPECT_EQ(readBack().FTPPort, c.readBack);
    }
}

TEST_F(SettingsTest, CyrillicOptionsAreWindows1251OnDisk) {
    Settings s;
    readFromFile(s);
    s.UserCurrency = "руб";
    s.rules = {{"Proto тест show", "тест", "4", "$000000", "1", "1"}};
    writeIniFile(ini, s);
    const std::string bytes = readBytes();
    // The expected bytes are one byte per Cyrillic letter, not UTF-8. readBack() turns them back
    // into the same UTF-8 rules.
    EXPECT_NE(bytes.find("UserCurrency=\xF0\xF3\xE1\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("[Proto \xF2\xE5\xF1\xF2 show]\r\nValue=\xF2\xE5\xF1\xF2\r\n"), std::string::npos);
    EXPECT_EQ(readBack().rules, s.rules);
}

TEST_F(SettingsTest, OldFilterSectionFillsAnEmptyFilterTableOnce) {
    // Numbered keys are read from 1 until the first missing FilterName, so set 4 after the gap at
    // 3 is ignored. FTPPath<n> in [Filters] fills rPath.
    writeBytes("[Main]\r\nFTPPath1=/old\r\nFTPPath2=/older\r\nFTPPath4=/gap\r\n"
               "[Filters]\r\n"
               "FilterName1=\xCE\xF4\xE8\xF1\r\n" // Офис
               "PackLogMask1=pk%y%m%d.log\r\nPackLogFilenameTemplate1=C:\\Logs\r\nPackLogDbTable1=pack1\r\n"
               "HostMask1=ht%y%m%d.log\r\nHostFilenameTemplate1=C:\\Hosts\r\nHostDbTable1=host1\r\n"
               "FTPPath1=/office\r\nId1=0\r\n"
               "FilterName2=Lab\r\nId2=7\r\n"
               "FilterName4=after a gap\r\n");
    Settings s;
    readFromFile(s);
    ASSERT_EQ(filters.storedRows(), 2u);
    const RowId office = 0, lab = 1;
    EXPECT_EQ(filters.textAt(office, FilterField::Name), "Офис");
    EXPECT_EQ(filters.textAt(office, FilterField::Mask), "pk%y%m%d.log");
    EXPECT_EQ(filters.textAt(office, FilterField::Path), "C:\\Logs");
    EXPECT_EQ(filters.textAt(office, FilterField::DB), "pack1");
    EXPECT_EQ(filters.textAt(office, FilterField::HostMask), "ht%y%m%d.log");
    EXPECT_EQ(filters.textAt(office, FilterField::HostPath), "C:\\Hosts");
    EXPECT_EQ(filters.textAt(office, FilterField::HostDB), "host1");
    EXPECT_EQ(filters.textAt(office, FilterField::rPath), "/office");
    // The highest given ID is 7, so the set with Id 0 gets 7 + 1 = 8.
    EXPECT_EQ(filters.intAt(office, FilterField::ID), 8); // an ID of 0 gets one above the highest
    EXPECT_EQ(filters.textAt(lab, FilterField::Name), "Lab");
    EXPECT_EQ(filters.intAt(lab, FilterField::ID), 7);
    ASSERT_TRUE(filters.hasCurrent());
    // Lab has the lower ID, 7 against 8, so it is first in ID order and becomes current.
    EXPECT_EQ(filters.currentRow(), lab) << "the first set in ID order is current";

    writeIniFile(ini, s);
    IniFile back;
    back.load(path);
    // After the move the write drops [Filters] and the FTPPath keys in Main for the two moved
    // sets. FTPPath4 lies past them and stays.
    EXPECT_FALSE(back.hasSection("Filters"));
    EXPECT_FALSE(back.hasKey("Main", "FTPPath1"));
    EXPECT_FALSE(back.hasKey("Main", "FTPPath2"));
    EXPECT_TRUE(back.hasKey("Main", "FTPPath4"));
}

TEST_F(SettingsTest, OldFilterSectionLosesNoSetForItsId) {
    // IDs given: a 0, b 1, c 1 again, d none. b keeps 1. a, c and d get new IDs above the highest,
    // 1, in row order: 2, 3 and 4.
    writeBytes("[Filters]\r\nFilterName1=a\r\nId1=0\r\nFilterName2=b\r\nId2=1\r\n"
               "FilterName3=c\r\nId3=1\r\nFilterName4=d\r\n");
    Settings s;
    readFromFile(s);
    std::vector<std::pair<std::string, int64_t>> sets;
    for (RowId r = 0; r < filters.storedRows(); ++r)
        sets.emplace_back(filters.textAt(r, FilterField::Name), filters.intAt(r, FilterField::ID));
    EXPECT_EQ(sets, (std::vector<std::pair<std::string, int64_t>>{{"a", 2}, {"b", 1}, {"c", 3}, {"d", 4}}));
}

TEST_F(SettingsTest, OldFilterSectionLeavesAFilledTableAlone) {
    writeBytes("[Filters]\r\nFilterName1=Old\r\n");
    // A single Name cell is enough to make the table non-empty, so the old section is not read.
    filters.appendRow({Cell::text("Current")});
    Settings s;
    readFromFile(s);
    ASSERT_EQ(filters.storedRows(), 1u);
    EXPECT_EQ(filters.textAt(0, FilterField::Name), "Current");
}

TEST_F(SettingsTest, OldHostNamesFillAnEmptyHostTable) {
    // Lines whose key is not an address, or whose name is empty, are skipped, which leaves two
    // rows. IP holds the parsed address, and fromHttp is false rather than null.
    writeBytes("[HostNames]\r\n10.0.0.5=fileserver\r\n192.168.1.1=\xF0\xEE\xF3\xF2\xE5\xF0\r\n" // роутер
               "not an address=x\r\n10.0.0.9=\r\n");
    Settings s;
    EXPECT_FALSE(readFromFile(s));
    EXPECT_TRUE(s.rules.empty());
    ASSERT_EQ(resolv.storedRows(), 2u);
    Address a = 0, b = 0;
    ASSERT_EQ(parseAddress("10.0.0.5", a), ConvError::None);
    ASSERT_EQ(parseAddress("192.168.1.1", b), ConvError::None);
    EXPECT_EQ(resolv.intAt(0, ResolvField::IP), a);
    EXPECT_EQ(resolv.textAt(0, ResolvField::HostName), "fileserver");
    EXPECT_FALSE(resolv.isNullAt(0, ResolvField::fromHttp));
    EXPECT_FALSE(resolv.boolAt(0, ResolvField::fromHttp));
    EXPECT_EQ(resolv.intAt(1, ResolvField::IP), b);
    EXPECT_EQ(resolv.textAt(1, ResolvField::HostName), "роутер");
    EXPECT_TRUE(resolv.hasCurrent());

    writeIniFile(ini, s);
    IniFile back;
    back.load(path);
    EXPECT_FALSE(back.hasSection("HostNames"));

    // With names already in the table the old section is not read.
    writeBytes("[HostNames]\r\n10.0.0.7=other\r\n");
    // readFromFile() loads the new file text, but the resolv table already has rows, so the
    // section is not read.
    readFromFile(s);
    EXPECT_EQ(resolv.storedRows(), 2u);
}

TEST_F(SettingsTest, RefusedWriteReportsTheFileAndKeepsThePasswordUnstored) {
    const std::string inMissingFolder = (dir / "gone" / "vdxAnalyzer.ini").string();
    ini.load(inMissingFolder);
    Settings s;
    // Null table pointers are accepted here, so no old section is moved.
    readSettings(ini, s, nullptr, nullptr);
    s.FTPPass = "typed";
    try {
        writeIniFile(ini, s);
        FAIL() << "the write should have been refused";
    } catch (const IniWriteError& e) {
        // The message is a fixed Russian prefix followed by the full path.
        EXPECT_EQ(std::string(e.what()), "Не могу записать в " + inMissingFolder);
    }
    // The write failed, so storedPassword is not updated and the in-memory ini gains no Main
    // section.
    EXPECT_EQ(s.storedPassword, "");
    EXPECT_FALSE(ini.hasSection("Main"));
}

TEST_F(SettingsTest, WindowGeometryIsStoredOnlyWhenAsked) {
    writeBytes("[Main]\r\nSaveTop=5\r\n");
    Settings s;
    readFromFile(s);
    s.SaveTop = 40;
    s.SavePoz = false;
    storeWindowGeometry(ini, s);
    // With SavePoz off the file is left byte for byte as it was.
    EXPECT_EQ(readBytes(), "[Main]\r\nSaveTop=5\r\n");

    s.SavePoz = true;
    s.RulPozX = 5000;
    storeWindowGeometry(ini, s);
    // SaveTop is replaced where it stood, and the other keys follow it. RulPozY is 5 because the
    // read derived it from SaveTop 5. RulPozX 5000 is written as given, without checking it
    // against the screen.
    EXPECT_EQ(readBytes(),
              "[Main]\r\nSaveTop=40\r\nSavePoz=1\r\nSaveLeft=0\r\nSaveHeight=600\r\nSaveWidth=802\r\n"
              "SaveSrcHeight=120\r\nSaveFilterHeight=80\r\nRulPozX=5000\r\nRulPozY=5\r\n"
              "RulHeight=600\r\n");
}

TEST(SettingsForms, ColourText) {
    struct Case {
        int colour;
        const char* text;
    };
    // "$" followed by at least six upper-case hex digits. Wider values show all their digits, and
    // a negative int prints as its 32-bit unsigned form.
    for (const Case& c : {Case{0x800080, "$800080"}, Case{0, "$000000"}, Case{0xFF, "$0000FF"},
                          Case{0x1FFFFFFF, "$1FFFFFFF"}, Case{int(0xFF00000Fu), "$FF00000F"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(colourText(c.colour), c.text);
    }
}

TEST(SettingsForms, RulesWindowOffTheScreenFallsBack) {
    struct Case {
        int x, y, height;
        RulesWindowPlace expected;
    };
    // Screen 1024 by 768. Each of left, top and height is checked on its own. A negative value, or
    // one beyond the screen size, falls back to 10, 10 or 120, and values equal to the screen size
    // are kept. For example, 900, 700, 800 keeps 900 and 700 and gives a height of 120.
    const Case cases[] = {
        {5000, 100, 400, {10, 100, 400}},   {-1, -1, -1, {10, 10, 120}},     {900, 700, 800, {900, 700, 120}},
        {1024, 768, 768, {1024, 768, 768}}, {1025, 769, 769, {10, 10, 120}},
    };
    for (const Case& c : cases) {
        Settings s;
        s.RulPozX = c.x;
        s.RulPozY = c.y;
        s.RulHeight = c.height;
        const RulesWindowPlace place = rulesWindowPlace(s, 1024, 768);
        SCOPED_TRACE(c.x);
        EXPECT_EQ(place.left, c.expected.left);
        EXPECT_EQ(place.top, c.expected.top);
        EXPECT_EQ(place.height, c.expected.height);
    }
}

} // namespace
