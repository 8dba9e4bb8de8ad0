/*
 * Tests for RangeMask parsing and expansion, and for the network scanner that looks up names for
 * each address of a mask. RangeMask::parse turns a dotted mask with "-" ranges into an object
 * whose count() and forEach expansion are checked against tables; a bad bound makes parse return
 * an empty result. The scanner tests build a resolv RecordTable, a HostNameCache over it and a
 * FakeNameService in one fixture, run scanner.scan with a RecordingFeedback, and then check which
 * addresses were asked, which rows were stored, the status texts and the ScanResult. One test asks
 * the system resolver about the loopback address.
 */
#include "log_fixture.h"
#include "names/host_name_cache.h"
#include "names/name_service.h"
#include "names/network_scanner.h"
#include "names/range_mask.h"
#include "names/system_name_service.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vdx::test {
namespace {

// ---- range masks ------------------------------------------------------------------------------

std::vector<std::string> expansion(const RangeMask& mask) {
    std::vector<std::string> out;
    // The visitor returns true so that forEach goes on; a visitor that returns false ends the
    // expansion early.
    mask.forEach([&](const std::string& text) {
        out.push_back(text);
        return true;
    });
    return out;
}

// One table row: the mask text, the count that count() must give, and the addresses forEach must
// yield.
struct MaskCase {
    const char* mask;
    int64_t count;
    std::vector<std::string> addresses; // in expansion order
};

class RangeMaskCases : public ::testing::TestWithParam<MaskCase> {};

// Leftmost range slowest: for "192.168.1-2.1-3" the third octet stays at 1 while the fourth runs 1
// to 3, then moves to 2, so 2 × 3 = 6 addresses.
TEST_P(RangeMaskCases, CountsAndExpandsLeftmostRangeSlowest) {
    const MaskCase& c = GetParam();
    const auto mask = RangeMask::parse(c.mask);
    ASSERT_TRUE(mask) << c.mask;
    EXPECT_EQ(mask->count(), c.count) << c.mask;
    EXPECT_EQ(expansion(*mask), c.addresses) << c.mask;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, RangeMaskCases,
    ::testing::Values(
        MaskCase{"192.168.1-2.1-3",
                 6,
                 {"192.168.1.1", "192.168.1.2", "192.168.1.3", "192.168.2.1", "192.168.2.2", "192.168.2.3"}},
        MaskCase{"10.0.0.5", 1, {"10.0.0.5"}}, MaskCase{"1-2.0.0.1", 2, {"1.0.0.1", "2.0.0.1"}},
        // A range that ends below its start scans nothing and counts nothing (not a negative count).
        MaskCase{"10.0.0.9-1", 0, {}}, MaskCase{"10.0.9-1.9-1", 0, {}}, MaskCase{"10.0.1-2.9-1", 0, {}},
        // Only "-" ranges expand; anything else is passed on as written.
        MaskCase{"192.168.1.*", 1, {"192.168.1.*"}}, MaskCase{"10.0.0.7-7", 1, {"10.0.0.7"}},
        MaskCase{"10.1.0-1.254-255", 4, {"10.1.0.254", "10.1.0.255", "10.1.1.254", "10.1.1.255"}}));

class BadRangeMasks : public ::testing::TestWithParam<const char*> {};

TEST_P(BadRangeMasks, ABoundThatIsNoIntegerRefusesTheWholeMask) {
    // Each mask has a bound that is not an accepted integer: letters, an empty side of a dash, a
    // second dash or an overlong number. Any one of these makes parse refuse the whole mask.
    EXPECT_FALSE(RangeMask::parse(GetParam())) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Masks, BadRangeMasks,
                         ::testing::Values("10.x-5.0.1", "10.0.0.1-", "-5.0.0.1", "10.0.0.1-2-3",
                                           "10.0.1-2x.1", "10.0.0.1-99999999999", "10.0.0.1-2.3-y"));

TEST(RangeMask, CountSaturatesInsteadOfWrapping) {
    // Three ranges of 2^31 values each multiply to 2^93, far past int64. count() must stop at
    // INT64_MAX instead of wrapping to a small or negative number.
    const auto mask = RangeMask::parse("0-2147483647.0-2147483647.0-2147483647");
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->count(), INT64_MAX);
}

TEST(RangeMask, StoppingTheVisitEndsTheExpansion) {
    const auto mask = RangeMask::parse("10.0.0.1-200");
    ASSERT_TRUE(mask);
    int seen = 0;
    // The visitor returns true for the first and second address and false for the third. forEach
    // then reports false and visits exactly three of the 200 addresses.
    EXPECT_FALSE(mask->forEach([&](const std::string&) { return ++seen < 3; }));
    EXPECT_EQ(seen, 3);
}

// ---- the scanner ---------------------------------------------------------------------------------

// Answers from a table of names; records what it was asked. A lookup of the address named in
// blockOn waits until the scan's stop flag is up, as a slow name service would while the user
// presses "Стоп!".
class FakeNameService : public NameService {
public:
    // Each call is recorded in asked before any answer, so a lookup that finds no name still
    // appears there. The push is done under m_mutex so that concurrent calls do not race on the
    // vector.
    std::optional<std::string> hostName(uint32_t address) override {
        const std::string text = formatAddress(address);
        {
            std::lock_guard lock(m_mutex);
            asked.push_back(text);
        }
        // Only the address in blockOn waits, and only when feedback is set, which the fixture
        // does. At most 10000 waits of 1 ms each, about ten seconds.
        if (text == blockOn && feedback) {
            // Bounded so that a broken scan fails the test instead of hanging it.
            for (int i = 0; i < 10000 && !feedback->stopRequested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // An address missing from names gives nullopt. The scanner still counts it as looked up
        // but adds no row for it.
        const auto it = names.find(text);
        if (it == names.end()) return std::nullopt;
        return it->second;
    }

    // Address text to the name answered for it.
    std::map<std::string, std::string> names;
    // Every address text asked, in the order asked.
    std::vector<std::string> asked;
    // Empty means no lookup waits.
    std::string blockOn;
    const Feedback* feedback = nullptr;

private:
    std::mutex m_mutex;
};

class NetworkScannerTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so resolv exists before cache refers to it and
    // scanner gets a finished service and cache. The table is opened and the cache hooks are
    // installed before any test body runs.
    NetworkScannerTest() : resolv(resolvSchema()), cache(resolv), scanner(service, cache) {
        resolv.open();
        cache.installHooks();
        service.feedback = &feedback;
    }

    // Maps each stored row's address text to its host name and fromHttp flag. Rows with the same
    // address would fold into one entry.
    std::map<std::string, std::pair<std::string, bool>> rows() const {
        std::map<std::string, std::pair<std::string, bool>> out;
        for (RowId r = 0; r < resolv.storedRows(); ++r)
            out[formatAddress(resolv.intAt(r, ResolvField::IP))] = {
                std::string(resolv.textAt(r, ResolvField::HostName)),
                resolv.boolAt(r, ResolvField::fromHttp)};
        return out;
    }

    RecordTable resolv;
    HostNameCache cache;
    FakeNameService service;
    RecordingFeedback feedback;
    NetworkScanner scanner;
};

TEST_F(NetworkScannerTest, LooksUpEveryAddressInOrderAndAddsTheNamedOnes) {
    service.names = {{"192.168.1.2", "printer"}, {"192.168.2.3", "fileserver"}};
    std::vector<std::string> seen;
    // The callback gets each address as it is scanned. The " +" suffix marks those whose name was
    // added to the cache.
    const ScanResult r = scanner.scan("192.168.1-2.1-3", feedback, [&](const ScannedAddress& a) {
        seen.push_back(a.text + (a.added ? " +" : ""));
    });
    EXPECT_EQ(r.end, ScanResult::End::Finished);
    // count comes from the mask, looked counts addresses handled, and added counts only the two
    // addresses that had names.
    EXPECT_EQ(r.count, 6);
    EXPECT_EQ(r.looked, 6);
    EXPECT_EQ(r.added, 2);
    const std::vector<std::string> order = {"192.168.1.1", "192.168.1.2", "192.168.1.3",
                                            "192.168.2.1", "192.168.2.2", "192.168.2.3"};
    EXPECT_EQ(service.asked, order);
    EXPECT_EQ(seen, (std::vector<std::string>{"192.168.1.1", "192.168.1.2 +", "192.168.1.3", "192.168.2.1",
                                              "192.168.2.2", "192.168.2.3 +"}));
    EXPECT_EQ(rows(), (std::map<std::string, std::pair<std::string, bool>>{
                          {"192.168.1.2", {"printer", false}}, {"192.168.2.3", {"fileserver", false}}}));
    // Each address is shown while it is looked up; the status is emptied at the end.
    ASSERT_EQ(feedback.statuses.size(), 7u);
    EXPECT_EQ(feedback.statuses.front(), "Сканирование: 192.168.1.1");
    EXPECT_EQ(feedback.statuses[5], "Сканирование: 192.168.2.3");
    EXPECT_EQ(feedback.statuses.back(), "");
    EXPECT_TRUE(feedback.stopRequested()) << "the scanning flag is off again";
}

TEST_F(NetworkScannerTest, AnExistingRowKeepsItsNameAndALongNameIsCut) {
    cache.addScannedAddress(ip("10.0.0.1"), "by-hand");
    service.names = {{"10.0.0.1", "from-dns"}, {"10.0.0.2", std::string(40, 'n')}};
    const ScanResult r = scanner.scan("10.0.0.1-2", feedback);
    EXPECT_EQ(r.added, 1);
    const auto stored = rows();
    EXPECT_EQ(stored.at("10.0.0.1").first, "by-hand");
    // The 40-character name is stored cut to 31 characters.
    EXPECT_EQ(stored.at("10.0.0.2").first, std::string(31, 'n'));
}

TEST_F(NetworkScannerTest, ATextThatIsNoAddressIsPassedWithoutALookup) {
    // "192.168.1.*" expands to itself as one text, which is no address. It counts as looked and is
    // shown in the status, but hostName is never called and no row is stored.
    const ScanResult r = scanner.scan("192.168.1.*", feedback);
    EXPECT_EQ(r.end, ScanResult::End::Finished);
    EXPECT_EQ(r.looked, 1);
    EXPECT_TRUE(service.asked.empty());
    EXPECT_EQ(resolv.storedRows(), 0u);
    EXPECT_EQ(feedback.statuses.front(), "Сканирование: 192.168.1.*");
}

TEST_F(NetworkScannerTest, ABadBoundScansNothingAndSaysWhichMask) {
    // The mask is refused before any lookup. The error text carries the mask as written, and the
    // stop flag reads as raised again afterwards.
    const ScanResult r = scanner.scan("10.x-5.0.1", feedback);
    EXPECT_EQ(r.end, ScanResult::End::BadMask);
    EXPECT_EQ(r.error, "Неверный IP адрес 10.x-5.0.1");
    EXPECT_EQ(r.looked, 0);
    EXPECT_TRUE(service.asked.empty());
    EXPECT_TRUE(feedback.stopRequested());
}

TEST_F(NetworkScannerTest, AStopDuringALookupLetsItFinishAndAddsNothingMore) {
    service.names = {{"10.0.0.1", "one"}, {"10.0.0.2", "two"}, {"10.0.0.3", "three"}};
    service.blockOn = "10.0.0.2";
    // The stop arrives through the pump while the lookup of 10.0.0.2 is still running.
    feedback.stopAfterPumps(1, "Сканирование: 10.0.0.2");
    const ScanResult r = scanner.scan("10.0.0.1-3", feedback);
    EXPECT_EQ(r.end, ScanResult::End::Stopped);
    EXPECT_EQ(r.looked, 2);
    EXPECT_EQ(service.asked, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(rows(), (std::map<std::string, std::pair<std::string, bool>>{{"10.0.0.1", {"one", false}}}));
    EXPECT_EQ(feedback.statuses.back(), "");
}

TEST(SystemNameService, FindsANameForTheLoopbackAddress) {
    // The only address ever asked of the real resolver: the hosts file answers it.
    SystemNameService service;
    const auto name = service.hostName(0x7F000001);
    ASSERT_TRUE(name.has_value());
    EXPECT_FALSE(name->empty());
}

} // namespace
} // namespace vdx::test
