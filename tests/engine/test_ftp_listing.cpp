/*
 * Checks how FTP directory listings become entries. parseListingLine turns one Unix- or DOS-style
 * line into a name, a size, an optional UTC modification time and a directory flag. It reads each
 * line against the fixed day kToday, which decides the year of a Unix date that gives none.
 * ListingReader takes a listing in arbitrary pieces, counts its entries, keeps the first one, and
 * refuses input past kMaxBytes. Expected times come from utc, so no case depends on the local time
 * zone.
 */
#include "fetch/ftp_listing.h"

#include <gtest/gtest.h>

#include <string>

using namespace vdx;
using namespace vdx::ftp;

namespace {

// Seconds since the Unix epoch, found by subtracting the day number of 1970-01-01 from that of the
// date. For example, 1970-01-02 at 01:01 gives 1 * 86400 + 3600 + 60 = 90060.
int64_t utc(int year, int month, int day, int hour = 0, int minute = 0) {
    return (daysFromCivil(year, month, day) - daysFromCivil(1970, 1, 1)) * 86400 + hour * 3600 + minute * 60;
}

// Listings are read as of 15 March 2004.
const CivilDate kToday{2004, 3, 15};

// One listing line and the entry it must give. modified is nullopt where the date is not a real
// day, and only directory lines set directory.
struct LineCase {
    const char* line;
    std::string name;
    int64_t size;
    std::optional<int64_t> modified;
    bool directory = false;
};

// The year rule is pinned on both sides of kToday. March 16 is one day ahead and stays in 2004,
// while December 31 lies further ahead and falls back to 2003. The DOS year 99 reads as 1999 while
// 04 reads as 2004, and a DOS <DIR> line gives size 0.
TEST(ListingLine, UnixAndDosForms) {
    const LineCase cases[] = {
        // Unix: time without a year falls this year when that is not after tomorrow.
        {"-rw-r--r--   1 owner    group        1234 Mar 10 14:30 pack20040310.txt", "pack20040310.txt", 1234,
         utc(2004, 3, 10, 14, 30)},
        {"-rw-r--r--   1 owner    group        1234 Mar 16 09:05 tomorrow.txt", "tomorrow.txt", 1234,
         utc(2004, 3, 16, 9, 5)},
        // ... and last year when this year's date is still to come.
        {"-rw-r--r--   1 owner    group          17 Dec 31 23:59 old.txt", "old.txt", 17,
         utc(2003, 12, 31, 23, 59)},
        {"-rw-rw-rw-   1 owner   group    7045120 Sep 02  2003 music.log", "music.log", 7045120,
         utc(2003, 9, 2)},
        // No group, a numeric owner, a name with blanks, seconds in the time, ACL marks.
        {"-rw-r--r-- 1 ftp 286 Jan 05 2004 pack.txt", "pack.txt", 286, utc(2004, 1, 5)},
        {"-rw-r--r--+  1 1000 1000 5 Feb  7 08:00 my log file.txt", "my log file.txt", 5, utc(2004, 2, 7, 8)},
        {"-r--------   1 may  staff  12 Mar  1 1:02:03 x", "x", 12, utc(2004, 3, 1, 1, 2)},
        {"lrwxrwxrwx   1 root root 11 Jan  5  2004 latest.txt -> pack20040105.txt", "latest.txt", 11,
         utc(2004, 1, 5)},
        {"drwxr-xr-x   2 root root 4096 Mar  1 10:00 logs", "logs", 4096, utc(2004, 3, 1, 10), true},
        {"-rw-r--r-- 1 root root 99 2004-01-05 13:45 iso.txt", "iso.txt", 99, utc(2004, 1, 5, 13, 45)},
        // A date that does not exist keeps the entry without a time.
        {"-rw-r--r-- 1 root root 99 Feb 30  2004 bad.txt", "bad.txt", 99, std::nullopt},
        // DOS form, two- and four-digit years, 12 AM and 12 PM.
        {"01-05-04  02:30PM               286 pack20040105.txt", "pack20040105.txt", 286,
         utc(2004, 1, 5, 14, 30)},
        {"01-05-04  12:10AM                 0 midnight.txt", "midnight.txt", 0, utc(2004, 1, 5, 0, 10)},
        {"01-05-2004  12:10PM               7 noon.txt", "noon.txt", 7, utc(2004, 1, 5, 12, 10)},
        {"12-31-99  23:59                    1 y2k.txt", "y2k.txt", 1, utc(1999, 12, 31, 23, 59)},
        {"03-01-04  10:00AM       <DIR>          logs", "logs", 0, utc(2004, 3, 1, 10), true},
    };
    // None of these sizes comes near the 64-bit limit, so sizeTooLarge must stay false for every
    // case. Each message carries the line so a failing case can be found.
    for (const LineCase& c : cases) {
        const auto entry = parseListingLine(c.line, kToday);
        ASSERT_TRUE(entry) << c.line;
        EXPECT_EQ(entry->name, c.name) << c.line;
        EXPECT_EQ(entry->size, c.size) << c.line;
        EXPECT_EQ(entry->modified, c.modified) << c.line;
        EXPECT_EQ(entry->directory, c.directory) << c.line;
        EXPECT_FALSE(entry->sizeTooLarge) << c.line;
    }
}

// Each line must give no entry: a blank or "total" line, a line with no name, an unknown month,
// day 32, hour 25, month 13, 13PM, a non-numeric size, or a server reply. A Feb 30 date, by
// contrast, still gives an entry, only without a time.
TEST(ListingLine, LinesThatAreNoEntries) {
    for (const char* line :
         {"", "total 8", "drwxr-xr-x 2 root root 4096 Mar  1 10:00", "-rw-r--r-- 1 a b 12 Foo 05 2004 x",
          "-rw-r--r-- 1 a b 12 Jan 32 2004 x", "-rw-r--r-- 1 a b 12 Jan 05 25:00 x",
          "13-05-04  02:30PM  286 x", "01-05-04  13:30PM  286 x", "01-05-04  02:30PM  big x",
          "550 No such file or directory."})
        EXPECT_FALSE(parseListingLine(line, kToday)) << line;
}

// A size beyond 64 bits does not reject the line. The entry is still returned, with sizeTooLarge
// set, in both the Unix and DOS forms.
TEST(ListingLine, ASizeBeyondSixtyFourBitsIsMarked) {
    const auto entry =
        parseListingLine("-rw-r--r-- 1 a b 99999999999999999999 Jan 05  2004 huge.txt", kToday);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->sizeTooLarge);
    const auto dos = parseListingLine("01-05-04  02:30PM  99999999999999999999 huge.txt", kToday);
    ASSERT_TRUE(dos);
    EXPECT_TRUE(dos->sizeTooLarge);
}

TEST(ListingReader, CountsEntriesAndKeepsTheFirst) {
    const std::string listing = "total 2\r\n"
                                "-rw-r--r-- 1 a b 10 Jan 05  2004 one.txt\r\n"
                                "\r\n"
                                "-rw-r--r-- 1 a b 20 Jan 06  2004 two.txt"; // no line end at the last line
    // Pieces of 1, 5 and all bytes put the line ends, including CRLF pairs split across pieces, at
    // every place. The "total" and empty lines are not counted.
    for (size_t piece : {size_t(1), size_t(5), listing.size()}) {
        ListingReader reader(kToday);
        for (size_t i = 0; i < listing.size(); i += piece)
            ASSERT_TRUE(reader.feed(std::string_view(listing).substr(i, piece)));
        // The last line has no line end, so it is read as the second entry only once finish() is
        // called.
        reader.finish();
        EXPECT_EQ(reader.entries(), 2) << piece;
        ASSERT_TRUE(reader.first());
        EXPECT_EQ(reader.first()->name, "one.txt");
        EXPECT_EQ(reader.first()->size, 10);
    }
}

TEST(ListingReader, MemoryStaysBounded) {
    ListingReader reader(kToday);
    // A line without an end is cut, whatever its length; the entry before it stays.
    reader.feed("-rw-r--r-- 1 a b 10 Jan 05  2004 one.txt\n");
    // Blocks of 1 MiB hold one endless line. The loop stops at the first refused block, or once
    // more than kMaxBytes was offered if feed() never refuses.
    const std::string block(1 << 20, 'x');
    int64_t fed = 0;
    bool accepted = true;
    while (accepted && fed <= ListingReader::kMaxBytes) {
        accepted = reader.feed(block);
        fed += int64_t(block.size());
    }
    EXPECT_FALSE(accepted);
    // The reader counts input up to the cap and ends exactly at kMaxBytes.
    EXPECT_EQ(reader.bytes(), ListingReader::kMaxBytes);
    reader.finish();
    // The endless line gives no entry, so only the line fed before it counts.
    EXPECT_EQ(reader.entries(), 1);
}

} // namespace
