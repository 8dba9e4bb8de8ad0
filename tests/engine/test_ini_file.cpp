/*
 * Tests an INI reader and writer that loads a file into memory, matches section and key names
 * without regard to case, and writes each change straight back to disk while keeping comments,
 * unknown lines and the file's own spelling. The fixture gives each test a fresh temporary
 * directory and one file path, and loaded() builds a new object from what is on disk, so each test
 * checks a round trip. On disk, text is a one-byte Cyrillic code page with CR LF line ends; in
 * memory it is UTF-8. Writes keep changes made by others since loading, go through a temporary
 * file, and on failure throw IniWriteError without changing file or object; writeTogether joins
 * several writes into one.
 */
#include "config/ini_file.h"
#include "log_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

using namespace vdx;
namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer.
        std::string templ = (fs::temp_directory_path() / "vdx-ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
        path = (dir / "vdxAnalyzer.ini").string();
    }
    void TearDown() override {
        std::error_code ec;
        // Owner rights are added back first so remove_all can delete a file a test made read-only;
        // the error_code overloads keep teardown from throwing.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    void writeBytes(const std::string& bytes) const { test::writeFileBytes(path, bytes); }
    std::string readBytes() const { return test::readFileBytes(path); }
    // A new object on each call, so reads reflect the disk and not an earlier object's memory.
    IniFile loaded() const {
        IniFile ini;
        ini.load(path);
        return ini;
    }

    fs::path dir;
    std::string path;
};

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndTheFirstWriteCreatesIt) {
    IniFile ini = loaded();
    EXPECT_TRUE(ini.sectionNames().empty());
    EXPECT_EQ(ini.readString("Main", "FTPHost", "none"), "none");
    EXPECT_EQ(ini.readInt("Main", "SaveWidth", 802), 802);
    // Loading a missing file does not create it; only a write does.
    EXPECT_FALSE(fs::exists(path));

    ini.writeString("Main", "FTPHost", "ftp.example.net");
    EXPECT_EQ(readBytes(), "[Main]\r\nFTPHost=ftp.example.net\r\n");
}

TEST_F(IniFileTest, WrittenValuesReadBackFromANewLoad) {
    {
        IniFile ini = loaded();
        ini.writeString("Main", "GrafFontName", "Courier New");
        ini.writeInt("Main", "SaveTop", -15);
        ini.writeString("Правила", "Значение", "Привет, мир");
        // An empty value still makes the key exist, and reading it gives the empty string rather
        // than the fallback.
        ini.writeString("Main", "Empty", "");
    }
    const IniFile ini = loaded();
    EXPECT_EQ(ini.readString("Main", "GrafFontName", ""), "Courier New");
    EXPECT_EQ(ini.readInt("Main", "SaveTop", 0), -15);
    EXPECT_EQ(ini.readString("Правила", "Значение", ""), "Привет, мир");
    EXPECT_TRUE(ini.hasKey("Main", "Empty"));
    EXPECT_EQ(ini.readString("Main", "Empty", "fallback"), "");
}

TEST_F(IniFileTest, CyrillicIsWindows1251OnDisk) {
    // Names and values are converted to the one-byte code page when written and back to UTF-8 when
    // read.
    IniFile ini = loaded();
    ini.writeString("Сеть", "Имя", "Шлюз");
    // С=D1 е=E5 т=F2 ь=FC; И=C8 м=EC я=FF; Ш=D8 л=EB ю=FE з=E7
    EXPECT_EQ(readBytes(), "[\xD1\xE5\xF2\xFC]\r\n\xC8\xEC\xFF=\xD8\xEB\xFE\xE7\r\n");

    writeBytes("[\xCF\xF0\xE0\xE2\xE8\xEB\xEE]\r\nKey=\xC4\xE0\r\n"); // [Правило] Key=Да
    const IniFile fromDisk = loaded();
    EXPECT_EQ(fromDisk.sectionNames(), std::vector<std::string>{"Правило"});
    EXPECT_EQ(fromDisk.readString("Правило", "Key", ""), "Да");
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCase) {
    writeBytes(
        "[MAIN]\r\nautorulez=1\r\n[\xCF\xD0\xC0\xC2\xC8\xCB\xCE]\r\n\xCA\xCB\xDE\xD7=v\r\n"); // [ПРАВИЛО]
                                                                                              // КЛЮЧ=v
    IniFile ini = loaded();
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // All four spellings find the same entries; Latin and Cyrillic letters are both folded.
    for (const Case& c : {Case{"Main", "AutoRulez", "1"}, Case{"main", "AUTORULEZ", "1"},
                          Case{"правило", "ключ", "v"}, Case{"Правило", "Ключ", "v"}}) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.readString(c.section, c.key, "missing"), c.value);
    }

    // A write in other letter case replaces the line; the file keeps its own spelling.
    ini.writeString("main", "AutoRulez", "0");
    ini.writeString("пРаВиЛо", "КЛЮЧ", "w");
    EXPECT_EQ(readBytes(),
              "[MAIN]\r\nautorulez=0\r\n[\xCF\xD0\xC0\xC2\xC8\xCB\xCE]\r\n\xCA\xCB\xDE\xD7=w\r\n");
}

TEST_F(IniFileTest, SectionsKeepFileOrderAndNewOnesGoToTheEnd) {
    // A blank line and a comment line sit between sections, so the test checks where new lines go
    // around them.
    writeBytes("[Zeta]\r\na=1\r\n\r\n[Alpha]\r\nb=2\r\n; about Mid\r\n[Mid]\r\nc=3\r\n");
    IniFile ini = loaded();
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));

    ini.writeString("Alpha", "new", "x"); // after the last key of Alpha, before the comment
    ini.writeString("Beta", "d", "4");
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"Zeta", "Alpha", "Mid", "Beta"}));
    // A new section is appended after a blank line.
    EXPECT_EQ(readBytes(), "[Zeta]\r\na=1\r\n\r\n[Alpha]\r\nb=2\r\nnew=x\r\n; about Mid\r\n[Mid]\r\nc=3\r\n"
                           "\r\n[Beta]\r\nd=4\r\n");
}

TEST_F(IniFileTest, CommentsAndUnknownLinesSurviveWrites) {
    const std::string original = "; settings of the analyser\r\n"
                                 "stray line before any section\r\n"
                                 "[Main]\r\n"
                                 "; the colours\r\n"
                                 "GrafColorRecv=$800080\r\n"
                                 "a line without equals sign\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "x=1\r\n";
    writeBytes(original);
    IniFile ini = loaded();
    // Only the value of the matching line is replaced; deleteKey drops just its line, and the
    // [Other] header stays even with no keys left.
    ini.writeString("Main", "GrafColorRecv", "$FF0000");
    ini.deleteKey("Other", "x");
    EXPECT_EQ(readBytes(), "; settings of the analyser\r\n"
                           "stray line before any section\r\n"
                           "[Main]\r\n"
                           "; the colours\r\n"
                           "GrafColorRecv=$FF0000\r\n"
                           "a line without equals sign\r\n"
                           "\r\n"
                           "[Other]\r\n");
}

TEST_F(IniFileTest, ValueIsTheTrimmedTextAfterTheFirstEqualsSign) {
    // Reads are capped at 2047 characters; for Cyrillic the cap counts characters, each of which
    // becomes two UTF-8 bytes.
    const std::string longLatin(3000, 'x');
    std::string longCyrillic(3000, '\xC6'); // Ж
    writeBytes("[S]\r\n"
               "  spaced key  =   two words \t \r\n"
               "url=http://host/?a=b\r\n"
               "blank=   \r\n"
               "latin=" +
               longLatin + "\r\ncyrillic=" + longCyrillic + "\r\n");
    const IniFile ini = loaded();
    // Key and value are trimmed of spaces and tabs, and the value is everything after the first
    // '=', so the url keeps its later '='.
    EXPECT_EQ(ini.readString("S", "spaced key", ""), "two words");
    EXPECT_EQ(ini.readString("S", "url", ""), "http://host/?a=b");
    EXPECT_EQ(ini.readString("S", "blank", "fallback"), "");
    EXPECT_EQ(ini.readString("S", "latin", ""), std::string(2047, 'x'));
    std::string expected;
    for (int i = 0; i < 2047; ++i)
        expected += "Ж";
    EXPECT_EQ(ini.readString("S", "cyrillic", ""), expected);
}

TEST_F(IniFileTest, IntegersReadDecimalAndHexadecimalAndFallBackOnAnythingElse) {
    struct Case {
        const char* text;
        int expected;
    };
    // Accepted: optional sign, decimal, or hex after $, 0x or 0X; hex up to 32 bits wraps, so
    // $FFFFFFFF reads as -1. Decimal outside int, hex over 32 bits, trailing junk, a bare sign or
    // prefix, or an inner space gives the fallback.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"$800080", 0x800080},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$ff", 255},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -99},
        {"$1FFFFFFFF", -99},
        {"abc", -99},
        {"12abc", -99},
        {"", -99},
        {"$", -99},
        {"0x", -99},
        {"-", -99},
        {"1 2", -99},
        {"$G0", -99},
        {"99999999999999999999999", -99},
    };
    std::string file = "[N]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "k" + std::to_string(i) + "= " + cases[i].text + " \r\n";
    writeBytes(file);
    const IniFile ini = loaded();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(ini.readInt("N", "k" + std::to_string(i), -99), cases[i].expected);
    }
    EXPECT_EQ(ini.readInt("N", "absent", 21), 21);
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
    writeBytes("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n");
    IniFile ini = loaded();
    // "X" matches the stored "x".
    ini.deleteKey("A", "X");
    EXPECT_FALSE(ini.hasKey("A", "x"));
    EXPECT_TRUE(ini.hasKey("A", "y"));
    ini.eraseSection("a"); // both spellings go
    EXPECT_FALSE(ini.hasSection("A"));
    EXPECT_EQ(ini.sectionNames(), std::vector<std::string>{"B"});
    // Erasing rewrites the file at once, with both spellings of the section gone.
    EXPECT_EQ(readBytes(), "[B]\r\nz=3\r\n");
    // Writing into an erased section starts it anew at the end.
    ini.writeString("A", "x", "5");
    EXPECT_EQ(loaded().readString("A", "x", ""), "5");
    EXPECT_EQ(loaded().sectionNames(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(IniFileTest, FirstOfRepeatedSectionsAndKeysIsRead) {
    // The later [s] duplicates [S] without regard to case and is ignored, so j is invisible and
    // each name is listed once.
    writeBytes("[S]\r\nk=first\r\nk=second\r\n[s]\r\nk=third\r\nj=other\r\n");
    IniFile ini = loaded();
    EXPECT_EQ(ini.readString("S", "k", ""), "first");
    EXPECT_FALSE(ini.hasKey("S", "j"));
    EXPECT_EQ(ini.sectionNames(), std::vector<std::string>{"S"});
    EXPECT_EQ(ini.keyNames("S"), std::vector<std::string>{"k"});
    ini.deleteKey("S", "k");
    // The repeat k=second in the same section does not take over after the delete.
    EXPECT_FALSE(ini.hasKey("S", "k"));
}

TEST_F(IniFileTest, LineBreaksInAWrittenValueCannotStartNewLines) {
    IniFile ini = loaded();
    // CR and LF inside the value must not split the stored line, so the reload finds only section
    // S with key k.
    ini.writeString("S", "k", "one\r\n[Injected]\nk2=two");
    const IniFile back = loaded();
    EXPECT_EQ(back.sectionNames(), std::vector<std::string>{"S"});
    EXPECT_EQ(back.keyNames("S"), std::vector<std::string>{"k"});
}

TEST_F(IniFileTest, RefusedWriteReportsThePathAndChangesNothing) {
    const std::string inMissingFolder = (dir / "no such folder" / "vdxAnalyzer.ini").string();
    IniFile ini;
    ini.load(inMissingFolder);
    // try/catch rather than EXPECT_THROW, so the message text can be checked for the path.
    try {
        ini.writeString("Main", "AutoSave", "1");
        FAIL() << "the write should have been refused";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Не могу записать в " + inMissingFolder);
    }
    // The failed write leaves the object without the key.
    EXPECT_FALSE(ini.hasKey("Main", "AutoSave"));

    // A read-only file: the write fails, file and object keep the old value.
    writeBytes("[Main]\r\nAutoSave=0\r\n");
    IniFile readOnly = loaded();
    // Read-only for everyone, so replacing the file fails and both a write and an erase must
    // throw.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_THROW(readOnly.writeString("Main", "AutoSave", "1"), IniWriteError);
    EXPECT_THROW(readOnly.eraseSection("Main"), IniWriteError);
    EXPECT_EQ(readOnly.readString("Main", "AutoSave", ""), "0");
    EXPECT_EQ(readBytes(), "[Main]\r\nAutoSave=0\r\n");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, AWriteKeepsWhatAnotherProgramWroteSinceTheFileWasRead) {
    writeBytes("[Main]\r\nA=1\r\nB=1\r\n");
    IniFile ini = loaded();
    // Meanwhile a hand adds a section and changes a key this program does not write.
    writeBytes("[Main]\r\nA=1\r\nB=hand\r\n\r\n[Foreign]\r\nk=v\r\n");
    // The write reads the file again, so B=hand and [Foreign] survive, and afterwards the object
    // sees Foreign too.
    ini.writeString("Main", "A", "2");
    EXPECT_EQ(readBytes(), "[Main]\r\nA=2\r\nB=hand\r\n\r\n[Foreign]\r\nk=v\r\n");
    EXPECT_EQ(ini.readString("Foreign", "k", ""), "v") << "the object holds what the file holds";

    // Erasing a section removes only that section.
    writeBytes(readBytes() + "[Rule show]\r\nValue=1\r\n");
    ini.eraseSection("Foreign");
    EXPECT_EQ(readBytes(), "[Main]\r\nA=2\r\nB=hand\r\n\r\n[Rule show]\r\nValue=1\r\n");
}

TEST_F(IniFileTest, OnlyARegularFileOfBoundedSizeIsReadOrWrittenOver) {
    // Each entry builds something unusable at the path, up to the kMaxBytes size bound, with the
    // reason expected in the load message.
    for (const test::Unreadable& c : test::unreadableThings(IniFile::kMaxBytes)) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        c.make(path);
        // Anything that is not a regular file counts as size 0, so the check below covers every
        // kind.
        const auto sizeBefore = fs::is_regular_file(path) ? fs::file_size(path) : 0;
        IniFile ini;
        EXPECT_EQ(ini.load(path), "Не могу прочитать " + path + ". " + c.reason);
        EXPECT_TRUE(ini.sectionNames().empty());
        EXPECT_THROW(ini.writeString("Main", "A", "1"), IniWriteError);
        EXPECT_EQ(fs::is_regular_file(path) ? fs::file_size(path) : 0, sizeBefore);
        EXPECT_FALSE(ini.hasKey("Main", "A"));
    }
}

TEST_F(IniFileTest, TheNextWriteRemovesTheTemporaryFilesOfAKilledWriter) {
    // Leftovers in both temporary-name forms; after one write only the INI file remains.
    for (const char* name : {"vdxAnalyzer.$$$", "vdxAnalyzer.Ab12Cd.$$$"})
        test::writeFileBytes(dir / name, "left by a killed writer");
    IniFile ini = loaded();
    ini.writeString("Main", "A", "1");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, WriteTogetherIsOneWriteThatFailsAsAWhole) {
    writeBytes("[Main]\r\nA=1\r\n");
    IniFile ini = loaded();
    // Writes inside the callback change memory only; the file is written once when the callback
    // returns.
    ini.writeTogether([&] {
        ini.writeString("Main", "A", "2");
        ini.writeString("Main", "B", "3");
        // Nothing reaches the file until the end.
        EXPECT_EQ(readBytes(), "[Main]\r\nA=1\r\n");
    });
    EXPECT_EQ(readBytes(), "[Main]\r\nA=2\r\nB=3\r\n");

    // The exception propagates, the object rolls back so A reads 2 again, and the file is left
    // untouched.
    EXPECT_THROW(ini.writeTogether([&] {
        ini.writeString("Main", "A", "9");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(ini.readString("Main", "A", ""), "2");
    EXPECT_EQ(readBytes(), "[Main]\r\nA=2\r\nB=3\r\n");
}

TEST_F(IniFileTest, HostileContentNeitherCrashesNorHangs) {
    std::string hostile;
    // The length is given so the embedded NUL bytes stay in the string.
    hostile += std::string("[Ma\0in]\r\nk\0ey=va\0lue\r\n", 22);
    // An unclosed header, empty and blank names, stray brackets, a line without a key, and mixed
    // CR and LF line ends.
    hostile += "[Main\r\n[]\r\n[ ]\r\n]]][[[\r\n=nokey\r\n\r\r\n\n\r";
    // A five-million-byte value, far over the 2047-character read cap.
    hostile += "[Big]\nbig=" + std::string(5'000'000, 'q') + "\n";
    // Every byte value from 0 to 255 on one line.
    for (int i = 0; i < 256; ++i)
        hostile += char(i);
    hostile += "\n[Tail]\nlast=1"; // no line break at the end
    writeBytes(hostile);

    IniFile ini = loaded();
    EXPECT_EQ(ini.readString("Big", "big", "").size(), 2047u);
    EXPECT_EQ(ini.readString("Tail", "last", ""), "1");
    // Names and values holding NUL are matched by their full length.
    EXPECT_EQ(ini.readString(std::string("Ma\0in", 5), std::string("k\0ey", 4), ""),
              std::string("va\0lue", 6));
    // A write into this file followed by a reload keeps the sections and the capped value.
    ini.writeString("Tail", "next", "2");
    const IniFile back = loaded();
    EXPECT_EQ(back.readString("Tail", "next", ""), "2");
    EXPECT_EQ(back.readString("Big", "big", "").size(), 2047u);
    EXPECT_EQ(back.sectionNames(), ini.sectionNames());
}

} // namespace
