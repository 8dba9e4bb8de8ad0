/*
 * Tests a cache that turns integer IPv4 addresses into host names by looking them up in a resolv
 * record table, and that can fill that table from a table of HTTP requests. Each test builds both
 * tables from their schemas, opens them and installs the cache's hooks before adding any rows. The
 * fixture helpers add hand-made rows through the cache's address-entry routine and append requests
 * with a fixed source address. The fromHttp field marks learned rows, and that mark decides which
 * rows are forgotten, hidden by the row filter and left out when saving.
 */
#include "names/host_name_cache.h"
#include "names/host_names.h"
#include "support/address_helper.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

class HostNameCacheTest : public ::testing::Test {
protected:
    // cache is declared after resolv, so resolv is already constructed when it is passed to the
    // cache's constructor; reordering the members would break that.
    HostNameCacheTest() : resolv(resolvSchema()), http(httpSchema()), cache(resolv) {
        resolv.open();
        http.open();
        cache.installHooks();
    }

    // A row typed into the hosts grid: address text and name, stored.
    void addByHand(std::string_view dotted, std::string_view name) {
        // The address goes in through enterAddressText rather than a direct setField on IP, so the
        // row gets both the integer IP and its text, just as typing into the grid would.
        resolv.insertRow();
        resolv.setField(ResolvField::HostName, Cell::text(name));
        HostNameCache::enterAddressText(resolv, dotted);
        resolv.postRow();
    }

    void addRequest(std::string_view dst, std::string_view hostName) {
        // The row is sized to the field count so every field index is valid; when dst is empty,
        // DstIP stays a null cell, which drives the empty-address cases.
        std::vector<Cell> row(HttpField::Count);
        row[HttpField::HostName] = Cell::text(hostName);
        row[HttpField::SrcIP] = Cell::integer(ip("10.0.0.2"));
        if (!dst.empty()) row[HttpField::DstIP] = Cell::integer(ip(dst));
        http.appendRow(row);
    }

    // Every stored row as address → (name, learned), whatever the filter shows.
    std::multimap<std::string, std::pair<std::string, bool>> allRows() const {
        std::multimap<std::string, std::pair<std::string, bool>> out;
        // Stored rows are read directly, so rows hidden by the filter are still seen; a duplicate
        // row for one address would add a second multimap entry and break equality.
        for (RowId r = 0; r < resolv.storedRows(); ++r)
            out.emplace(formatAddress(resolv.intAt(r, ResolvField::IP)),
                        std::pair(std::string(resolv.textAt(r, ResolvField::HostName)),
                                  resolv.boolAt(r, ResolvField::fromHttp)));
        return out;
    }

    RecordTable resolv;
    RecordTable http;
    HostNameCache cache;
};

// One lookup case: whether resolving is on, the address to look up, and the text expected back.
struct DisplayCase {
    bool resolvOn;
    const char* address;
    const char* shown;
};

TEST_F(HostNameCacheTest, AddressTextShowsCachedNamesOnlyWhileResolvingIsOn) {
    addByHand("10.0.0.5", "fileserver");
    const DisplayCase cases[] = {
        {true, "10.0.0.5", "fileserver"}, {true, "10.0.0.6", "10.0.0.6"},  {true, "0.0.0.0", ""},
        {false, "10.0.0.5", "10.0.0.5"},  {false, "10.0.0.6", "10.0.0.6"}, {false, "0.0.0.0", ""},
    };
    for (const auto& c : cases) {
        // The mode is switched on the same cache between cases, so each case also checks that a
        // toggle takes effect at once.
        cache.setResolv(c.resolvOn);
        EXPECT_EQ(cache.addressText(ip(c.address)), c.shown) << c.address << " resolv " << c.resolvOn;
    }
}

TEST_F(HostNameCacheTest, EmptyAddressFieldShowsNothingAndTheHookShowsNames) {
    addByHand("10.0.0.5", "fileserver");
    addRequest("", "nowhere");
    addRequest("10.0.0.5", "whatever");
    const auto hook = cache.addressDisplayHook();
    EXPECT_EQ(hook(http, 0, HttpField::DstIP), "");
    EXPECT_EQ(hook(http, 1, HttpField::DstIP), "fileserver");
    EXPECT_EQ(hook(http, 0, HttpField::SrcIP), "10.0.0.2");
}

TEST_F(HostNameCacheTest, LearnsOneRowPerNewDestinationAndKeepsExistingNames) {
    addByHand("10.0.0.5", "fileserver");
    addRequest("198.51.100.7", "example-site");
    addRequest("198.51.100.7", "example-site");
    addRequest("10.0.0.5", "not-the-hand-made-name");
    addRequest("203.0.113.9", "cdn-host");
    addRequest("198.51.100.7", "other-name"); // seen before, not right before: still one row
    addRequest("192.0.2.1", "");              // no host name: nothing to learn
    addRequest("", "no-address");

    EXPECT_EQ(cache.learnNamesFromHttp(http), 2u);
    const std::multimap<std::string, std::pair<std::string, bool>> expected{
        {"10.0.0.5", {"fileserver", false}},
        {"198.51.100.7", {"example-site", true}},
        {"203.0.113.9", {"cdn-host", true}},
    };
    EXPECT_EQ(allRows(), expected);
    EXPECT_EQ(cache.addressText(ip("198.51.100.7")), "example-site");
    EXPECT_EQ(cache.addressText(ip("10.0.0.5")), "fileserver");
    EXPECT_EQ(cache.addressText(ip("192.0.2.1")), "192.0.2.1");

    // The next analysis forgets the learned rows first and learns them again.
    cache.forgetHttpNames();
    // Only rows with fromHttp true are removed; the hand-made row survives.
    EXPECT_EQ(allRows(), (std::multimap<std::string, std::pair<std::string, bool>>{
                             {"10.0.0.5", {"fileserver", false}}}));
    EXPECT_EQ(cache.addressText(ip("198.51.100.7")), "198.51.100.7");
    // Learning again after forgetting yields the same two rows, so the clear-then-learn cycle of
    // an analysis is repeatable.
    EXPECT_EQ(cache.learnNamesFromHttp(http), 2u);
    EXPECT_EQ(allRows(), expected);
}

TEST_F(HostNameCacheTest, EmptyHttpTableLearnsNothing) {
    // The resolv table stays empty as well, not just the returned count.
    EXPECT_EQ(cache.learnNamesFromHttp(http), 0u);
    EXPECT_EQ(resolv.storedRows(), 0u);
}

TEST_F(HostNameCacheTest, LearnedNamesAreHiddenWhileAddrFromHttpIsOff) {
    addByHand("10.0.0.5", "fileserver");
    addRequest("198.51.100.7", "example-site");
    cache.learnNamesFromHttp(http);

    // Turning this off acts as a row filter: countRows sees only the hand-made row, while
    // storedRows still counts the learned one.
    cache.setAddrFromHttp(false);
    EXPECT_EQ(resolv.countRows(), 1u);
    EXPECT_EQ(cache.addressText(ip("198.51.100.7")), "198.51.100.7");
    EXPECT_EQ(cache.addressText(ip("10.0.0.5")), "fileserver");

    // Learning again while hidden does not add a second row for the hidden address.
    addRequest("203.0.113.9", "cdn-host");
    addRequest("198.51.100.7", "example-site");
    EXPECT_EQ(cache.learnNamesFromHttp(http), 1u);
    EXPECT_EQ(resolv.storedRows(), 3u);

    cache.setAddrFromHttp(true);
    EXPECT_EQ(resolv.countRows(), 3u);
    EXPECT_EQ(cache.addressText(ip("198.51.100.7")), "example-site");
}

TEST_F(HostNameCacheTest, ForgettingRemovesHiddenLearnedRowsAndKeepsTheFilter) {
    addByHand("10.0.0.5", "fileserver");
    addRequest("198.51.100.7", "example-site");
    cache.learnNamesFromHttp(http);
    cache.setAddrFromHttp(false);

    // Forgetting removes learned rows even while they are filtered out, and the filter stays on
    // because addrFromHttp is still false.
    cache.forgetHttpNames();
    EXPECT_EQ(resolv.storedRows(), 1u);
    EXPECT_TRUE(resolv.rowFilterOn());
}

TEST_F(HostNameCacheTest, FilterIsOnFromTheStartWhenLearnedNamesAreNotUsed) {
    RecordTable table(resolvSchema());
    table.open();
    // With the last flag false, installHooks turns the filter on at once, while the fixture's
    // table, built with the defaults, has it off.
    HostNameCache off(table, true, false);
    off.installHooks();
    EXPECT_TRUE(table.rowFilterOn());
    EXPECT_FALSE(resolv.rowFilterOn());
}

TEST_F(HostNameCacheTest, NamesFollowEditsDeletionsAndRemovalsWhileDisplayIsSuspended) {
    addByHand("10.0.0.5", "fileserver");
    addByHand("10.0.0.6", "printer");
    EXPECT_EQ(cache.addressText(ip("10.0.0.5")), "fileserver");

    // seekKey makes the row with that integer IP current; the edit that follows has to reach the
    // cache once it is posted.
    ASSERT_TRUE(resolv.seekKey({Cell::integer(ip("10.0.0.5"))}));
    resolv.editRow();
    resolv.setField(ResolvField::HostName, Cell::text("storage"));
    resolv.postRow();
    EXPECT_EQ(cache.addressText(ip("10.0.0.5")), "storage");

    ASSERT_TRUE(resolv.seekKey({Cell::integer(ip("10.0.0.6"))}));
    // After deletion the address falls back to its dotted text.
    resolv.deleteRow();
    EXPECT_EQ(cache.addressText(ip("10.0.0.6")), "10.0.0.6");

    // The clearing step of an analysis forgets learned names with every table's display suspended.
    addRequest("198.51.100.7", "example-site");
    cache.learnNamesFromHttp(http);
    EXPECT_EQ(cache.addressText(ip("198.51.100.7")), "example-site");
    // The free function forgets learned rows while the display is suspended, and the cache still
    // stops returning their names.
    resolv.suspendDisplay();
    forgetHttpNames(resolv);
    EXPECT_EQ(cache.addressText(ip("198.51.100.7")), "198.51.100.7");
    resolv.resumeDisplay();
}

TEST_F(HostNameCacheTest, DrawingACellLeavesTheRowBeingEditedAlone) {
    addByHand("10.0.0.5", "fileserver");
    addByHand("10.0.0.9", "gateway");
    ASSERT_TRUE(resolv.seekKey({Cell::integer(ip("10.0.0.9"))}));
    // A lookup made during an edit must not move the current row or leave Edit state; the pending
    // name only reaches the cache after postRow.
    const RowId editing = resolv.currentRow();
    resolv.editRow();
    resolv.setField(ResolvField::HostName, Cell::text("router"));

    EXPECT_EQ(cache.addressText(ip("10.0.0.5")), "fileserver");
    EXPECT_EQ(resolv.state(), RecordTable::EditState::Edit);
    EXPECT_EQ(resolv.currentRow(), editing);
    resolv.postRow();
    EXPECT_EQ(cache.addressText(ip("10.0.0.9")), "router");
}

struct EntryCase {
    const char* typed;
    const char* storedText; // IP_ after the entry; nullptr: unchanged
    const char* shown;      // the display of IP_
};

TEST_F(HostNameCacheTest, AddressEntryDropsBlanksAndSetsTheAddress) {
    // Blanks and underscores are dropped from the typed text; leading zeros stay in the IP_ text
    // but the display is normalised, and input with no digits leaves the row unchanged.
    const EntryCase cases[] = {
        {"192.168.1.5", "192.168.1.5", "192.168.1.5"},
        {"192.168.  1.5  ", "192.168.1.5", "192.168.1.5"},
        {"010.000.001.020", "010.000.001.020", "10.0.1.20"},
        {"10.1___.__2.3__", "10.1.2.3", "10.1.2.3"},
        {"", nullptr, "172.16.0.1"},
        {"   .   .   .   ", nullptr, "172.16.0.1"},
    };
    for (const auto& c : cases) {
        resolv.clearRows();
        // Cells in schema order: IP, HostName, a null fromHttp, and the IP_ text.
        resolv.appendRow(
            {Cell::integer(ip("172.16.0.1")), Cell::text("host"), Cell(), Cell::text("172.16.0.1")});
        resolv.moveFirst();
        resolv.editRow();
        HostNameCache::enterAddressText(resolv, c.typed);
        resolv.postRow();
        EXPECT_EQ(resolv.asText(ResolvField::IP_), c.storedText ? c.storedText : "172.16.0.1") << c.typed;
        EXPECT_EQ(resolv.displayText(resolv.currentRow(), ResolvField::IP_), c.shown) << c.typed;
        // The name is found under the shown address, so the integer IP was set to match the
        // entered text.
        EXPECT_EQ(cache.addressText(ip(c.shown)), "host") << c.typed;
    }
}

TEST_F(HostNameCacheTest, AddressEntryThatIsNoAddressChangesNothing) {
    // An octet out of range, a non-digit, or too many parts throws StoreError; IP keeps its old
    // value, IP_ stays null, and cancelRow discards the edit.
    for (const char* typed : {"1.2.3.256", "1.2.x.4", "1.2.3.4.5"}) {
        resolv.clearRows();
        resolv.appendRow({Cell::integer(ip("172.16.0.1")), Cell::text("host")});
        resolv.moveFirst();
        resolv.editRow();
        EXPECT_THROW(HostNameCache::enterAddressText(resolv, typed), StoreError) << typed;
        EXPECT_EQ(resolv.asInt(ResolvField::IP), ip("172.16.0.1")) << typed;
        EXPECT_TRUE(resolv.isNull(ResolvField::IP_)) << typed;
        resolv.cancelRow();
    }
}

TEST_F(HostNameCacheTest, DisplayOfAddressTextIsEmptyWithoutAnAddress) {
    // IP is null while the IP_ text is present, and the displayed text is still empty.
    resolv.appendRow({Cell(), Cell::text("nameless"), Cell::boolean(false), Cell::text("1.2.3.4")});
    EXPECT_EQ(resolv.displayText(0, ResolvField::IP_), "");
}

TEST_F(HostNameCacheTest, StoredRowsWithoutOriginCountAsHandMadeAndOnlyThoseAreSaved) {
    // fromHttp is never set here, yet the posted row stores false rather than null.
    resolv.insertRow();
    resolv.setField(ResolvField::IP, Cell::integer(ip("10.0.0.5")));
    resolv.setField(ResolvField::HostName, Cell::text("fileserver"));
    resolv.postRow();
    EXPECT_FALSE(resolv.isNull(ResolvField::fromHttp));
    EXPECT_FALSE(resolv.asBool(ResolvField::fromHttp));

    cache.addScannedAddress(ip("10.0.0.7"), "scanned");
    addRequest("198.51.100.7", "example-site");
    cache.learnNamesFromHttp(http);

    // saveTest is a predicate on table and row; learned rows fail it, while hand-made and scanned
    // rows pass.
    const auto& test = resolv.saveTest();
    ASSERT_TRUE(test);
    std::map<std::string, bool> saved;
    for (RowId r = 0; r < resolv.storedRows(); ++r)
        saved[std::string(resolv.textAt(r, ResolvField::HostName))] = test(resolv, r);
    EXPECT_EQ(saved, (std::map<std::string, bool>{
                         {"fileserver", true}, {"scanned", true}, {"example-site", false}}));
}

TEST_F(HostNameCacheTest, ScannedAddressIsAddedOnlyWhenMissing) {
    addByHand("10.0.0.5", "fileserver");
    addRequest("198.51.100.7", "example-site");
    cache.learnNamesFromHttp(http);
    cache.setAddrFromHttp(false);

    // false when any row already holds the address, including a learned row hidden by the filter;
    // true when a row is added.
    EXPECT_FALSE(cache.addScannedAddress(ip("10.0.0.5"), "scanned-name"));
    EXPECT_FALSE(cache.addScannedAddress(ip("198.51.100.7"), "scanned-name"));
    EXPECT_TRUE(cache.addScannedAddress(ip("10.0.0.8"), "a-very-long-host-name-from-the-name-service"));
    EXPECT_EQ(cache.addressText(ip("10.0.0.5")), "fileserver");
    // The stored name is cut to its first 31 characters.
    EXPECT_EQ(cache.addressText(ip("10.0.0.8")), "a-very-long-host-name-from-the-");
    // Three stored rows: the hand-made one, the hidden learned one, and the new scanned one.
    EXPECT_EQ(resolv.storedRows(), 3u);
}

} // namespace
} // namespace vdx::test
