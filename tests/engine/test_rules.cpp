/*
 * Tests the report rules from several sides. The first part checks wildcardMatch, the reference
 * matcher, and then checks that FieldMask, compiled for address or port fields, gives the same
 * answer as wildcardMatch over each value's text. RulesTest builds a log table, and the rest feeds
 * it rule lists: ruleOf turns a RuleDef into the text fields of Settings::Rule, and rulesOf loads
 * those into Rules before setting the switches. The tests then cover the accept/reject verdict per
 * record, cell colouring and the rule-list editing (addOrUpdate, remove, ticking, load and store).
 */
#include "report/rules.h"
#include "support/address_helper.h"
#include "tables/address.h"
#include "tables/datetime.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

// --- wildcard match ------------------------------------------------------------------------------

struct WildcardCase {
    const char* text;
    const char* mask;
    bool matches;
};

// googletest calls this overload to print a parameter in failure messages instead of dumping its
// raw bytes.
void PrintTo(const WildcardCase& c, std::ostream* os) {
    *os << "'" << c.text << "' / '" << c.mask << "'";
}

class Wildcard : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcard, MatchesTheWholeText) {
    const WildcardCase& c = GetParam();
    EXPECT_EQ(wildcardMatch(c.text, c.mask), c.matches) << "text '" << c.text << "' mask '" << c.mask << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wildcard,
    ::testing::Values(
        // "?" is one character, "*" any run
        WildcardCase{"10.1.5.7", "10.1.?.*", true}, WildcardCase{"10.1.15.7", "10.1.?.*", false},
        WildcardCase{"192.168.0.1", "192.168.*", true}, WildcardCase{"192.168.", "192.168.*", true},
        WildcardCase{"192.169.0.1", "192.168.*", false}, WildcardCase{"10.192.168.1", "192.168.*", false},
        // the whole text, not a part of it
        WildcardCase{"10.0.0.1", "10.0.0.1", true}, WildcardCase{"10.0.0.10", "10.0.0.1", false},
        WildcardCase{"110.0.0.1", "10.0.0.1", false},
        // empty texts and masks
        WildcardCase{"", "*", true}, WildcardCase{"", "***", true}, WildcardCase{"", "", true},
        WildcardCase{"a", "", false}, WildcardCase{"", "?", false},
        // a star that first takes too little must take more
        WildcardCase{"abcabd", "*abd", true}, WildcardCase{"mississippi", "m*iss*ppi", true},
        WildcardCase{"mississippi", "m*iss*ppx", false}, WildcardCase{"ac", "a*?c", false},
        WildcardCase{"abc", "a*?c", true}, WildcardCase{"abc", "a**c", true},
        // letter case, Latin and Cyrillic
        WildcardCase{"TCP", "tcp", true}, WildcardCase{"udp", "UDP", true},
        WildcardCase{"Трафик", "тРАФИК", true}, WildcardCase{"ёж", "ЁЖ", true},
        WildcardCase{"ТСР", "TCP", false},
        // "?" takes a character, not a byte
        WildcardCase{"жук", "?ук", true}, WildcardCase{"жук", "???", true},
        WildcardCase{"жук", "??????", false},
        // a byte that is no UTF-8 still counts as one character
        WildcardCase{"a\xD0", "a?", true}, WildcardCase{"a\xD0", "A\xD0", true}));

// The compiled masks must answer exactly as the reference match over the field's text.
const char* const kMasks[] = {
    "*",
    "",
    "10.0.0.1",
    "10.0.0.*",
    "10.1.?.*",
    "*.1",
    "1*1",
    "?.?.?.?",
    "*5*",
    "***",
    "*.*.*.*",
    "25?.*",
    "*.255",
    "192.168.*.1?",
    "10.0.0.1*",
    "1.2.3.4.",
    ".*",
    "abc",
    "8?",
    "?",
    "*0",
    "6553?",
    "65535",
    "0",
    "1*2*3",
    "?*?*?*?",
    "*.*.*",
    "*?.?.?.?*",
    "111.111.111.111",
    "1234567890123456",
};

// Address 0 and hand-picked dotted forms cover edge cases, and the pseudo-random values cover the
// rest of the 32-bit range.
TEST(CompiledMask, AddressesAgreeWithTheDottedText) {
    std::vector<Address> addresses = {0,
                                      ip("1.2.3.4"),
                                      ip("10.0.0.1"),
                                      ip("10.0.0.10"),
                                      ip("10.1.5.7"),
                                      ip("10.1.15.7"),
                                      ip("192.168.100.15"),
                                      ip("255.255.255.255"),
                                      ip("111.111.111.111"),
                                      ip("0.0.0.1")};
    // The fixed seed makes every run check the same 3000 addresses.
    uint32_t x = 12345;
    for (int i = 0; i < 3000; ++i) {
        // A linear congruential step; uint32_t arithmetic wraps modulo 2^32 by definition, so the
        // overflow is intended.
        x = x * 1664525u + 1013904223u;
        addresses.push_back(x);
    }
    for (const char* mask : kMasks) {
        // Each mask is compiled once and then compared against the reference on every address;
        // ASSERT stops at the first disagreement.
        const FieldMask compiled(FieldMask::Kind::Address, mask);
        for (Address a : addresses)
            ASSERT_EQ(compiled.matchesAddress(a), wildcardMatch(formatAddress(a), mask))
                << "mask '" << mask << "' address " << formatAddress(a);
    }
}

// Every port from 0 to 65535 is tried for each mask, so the compiled port match is checked
// exhaustively rather than by sample.
TEST(CompiledMask, PortsAgreeWithTheirDecimalText) {
    for (const char* mask : kMasks) {
        const FieldMask compiled(FieldMask::Kind::Port, mask);
        for (int port = 0; port < 65536; ++port)
            ASSERT_EQ(compiled.matchesPort(port), wildcardMatch(std::to_string(port), mask))
                << "mask '" << mask << "' port " << port;
    }
}

// --- records ------------------------------------------------------------------------------------

class RulesTest : public ::testing::Test {
protected:
    RulesTest() { log.open(); }

    // Takes the source first, but the row stores destination before source, after a fixed
    // timestamp and followed by two constant integers. The new row's id is taken as storedRows() -
    // 1.
    RowId add(std::string_view src, int srcPort, std::string_view dst, int dstPort, std::string_view proto) {
        log.appendRow({Cell::real(encodeDate(2004, 3, 5) + encodeTime(12, 0, 0)), Cell::integer(ip(dst)),
                       Cell::integer(dstPort), Cell::integer(ip(src)), Cell::integer(srcPort),
                       Cell::text(proto), Cell::integer(100), Cell::integer(200)});
        return RowId(log.storedRows() - 1);
    }

    RecordTable log{logSchema()};
};

TEST_F(RulesTest, MatchTextsShowPortsAsNumbersAndNoAddressAsEmpty) {
    const RowId r = add("0.0.0.0", kClientPort, "10.0.0.1", 80, "TCP");
    // kClientPort is shown as the number "65535", not as a name.
    EXPECT_EQ(ruleMatchText(log, r, LogField::Src_port), "65535");
    EXPECT_EQ(ruleMatchText(log, r, LogField::Dst_port), "80");
    // Address 0 counts as no address and yields empty text.
    EXPECT_EQ(ruleMatchText(log, r, LogField::Src_IP), "");
    EXPECT_EQ(ruleMatchText(log, r, LogField::Dst_IP), "10.0.0.1");
    EXPECT_EQ(ruleMatchText(log, r, LogField::Proto), "TCP");
}

// --- the verdict ----------------------------------------------------------------------------------

struct RuleDef {
    // The kind of rule, as ruleName spells it: 0 IPSrc, 1 PortSrc, 2 IPDst, 3 PortDst, 4 Proto;
    // the verdict tests use 2 for hide rules, 2 and 3 for show rules.
    int type;
    const char* value;
    // True makes a show rule, false a hide rule.
    bool show;
    bool ticked = true;
};

// Every field is stored as text, as Settings holds it: the type in decimal, the tick and show
// flags as "1" or "0", and the colour as given; the default reads back as 0x0000FF.
Settings::Rule ruleOf(const RuleDef& r, const char* colour = "$0000FF") {
    Settings::Rule rule;
    rule.title = ruleName(r.type, r.value, r.show);
    rule.Value = r.value;
    rule.Type = std::to_string(r.type);
    rule.Color = colour;
    rule.Checked = r.ticked ? "1" : "0";
    rule.Show = r.show ? "1" : "0";
    return rule;
}

// Switches are set after load, so each case's switches apply to the rules just loaded.
Rules rulesOf(const std::vector<RuleDef>& defs, RuleSwitches switches) {
    Settings s;
    for (const RuleDef& r : defs)
        s.rules.push_back(ruleOf(r));
    Rules rules;
    rules.load(s);
    rules.setSwitches(switches);
    return rules;
}

struct VerdictCase {
    const char* name;
    std::vector<RuleDef> rules;
    RuleSwitches switches;
    const char* expected; // one digit per record of the fixture below
};

void PrintTo(const VerdictCase& c, std::ostream* os) {
    *os << c.name;
}

class Verdict : public RulesTest, public ::testing::WithParamInterface<VerdictCase> {};

// The five records are appended in this order, so digit i of expected answers for rows[i].
TEST_P(Verdict, DecidesEachRecord) {
    const std::vector<RowId> rows = {
        add("192.168.1.5", 1025, "10.0.0.1", 80, "TCP"),  // to 10.0.0.1, web
        add("10.0.0.1", 80, "192.168.1.5", 1025, "TCP"),  // the answer: from 10.0.0.1
        add("192.168.1.5", 1026, "10.0.0.2", 443, "TCP"), // secure web
        add("192.168.1.6", 53, "8.8.8.8", 53, "UDP"),     // name lookup
        add("192.168.1.7", kClientPort, "10.0.0.3", 8080, "TCP"),
    };
    const Rules rules = rulesOf(GetParam().rules, GetParam().switches);
    std::string got;
    for (RowId r : rows)
        got += rules.accepts(log, r) ? '1' : '0';
    EXPECT_EQ(got, GetParam().expected);
}

constexpr RuleSwitches kPlain{.only = false, .mirror = false, .all = false};
constexpr RuleSwitches kMirror{.only = false, .mirror = true, .all = false};
// Only a record matched by some ticked show rule passes: destination ports 80 and 443 select rows
// 0 and 2 ("10100"); with no show rule nothing passes. In HideBeatsAMatchingShowRule all four TCP
// rows match the show rule, but rows 0, 2 and 4 go to 10.0.0.x and are hidden, leaving "01000".
constexpr RuleSwitches kOnly{.only = true, .mirror = false, .all = false};
// Row 1 now passes as well, because its source port 80 matches the destination-port rule mirrored.
constexpr RuleSwitches kOnlyMirror{.only = true, .mirror = true, .all = false};
// Every ticked show rule must match, and no record has destination port 80 and 443 at once, so all
// five are rejected.
constexpr RuleSwitches kOnlyAll{.only = true, .mirror = false, .all = true};
// In AllShowRulesMustMatch only TCP records from 192.168.1.? pass: rows 0, 2 and 4, giving
// "10101". With no rules all five pass, while a hide rule under this switch rejects every record.
constexpr RuleSwitches kAll{.only = false, .mirror = false, .all = true};

// The name generator uses each case's name, so names must be unique and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(
    Switches, Verdict,
    ::testing::Values(
        VerdictCase{"HideDestination", {{2, "10.0.0.1", false}}, kPlain, "01111"},
        VerdictCase{"HideDestinationMirrored", {{2, "10.0.0.1", false}}, kMirror, "00111"},
        VerdictCase{"HideRuleWithAllHidesEverything", {{2, "10.0.0.1", false}}, kAll, "00000"},
        VerdictCase{"OnlyPorts80And443", {{3, "80", true}, {3, "443", true}}, kOnly, "10100"},
        VerdictCase{
            "OnlyPortsMirroredCatchTheAnswer", {{3, "80", true}, {3, "443", true}}, kOnlyMirror, "11100"},
        VerdictCase{"OnlyAndAllNeedBothPorts", {{3, "80", true}, {3, "443", true}}, kOnlyAll, "00000"},
        VerdictCase{"OnlyWithoutRules", {}, kOnly, "00000"}, VerdictCase{"NoRules", {}, kAll, "11111"},
        VerdictCase{"UntickedRulesTakeNoPart", {{2, "10.0.0.1", false, false}}, kOnly, "00000"},
        VerdictCase{"UntickedHideRule", {{2, "10.0.0.1", false, false}}, kPlain, "11111"},
        VerdictCase{"ShowRulesAloneHideNothing", {{0, "10.*", true}}, kPlain, "11111"},
        VerdictCase{"AllShowRulesMustMatch", {{4, "tcp", true}, {0, "192.168.1.?", true}}, kAll, "10101"},
        VerdictCase{"ProtocolIgnoresCase", {{4, "tcp", true}}, kOnly, "11101"},
        VerdictCase{"ClientPortMatchesAsNumber", {{1, "65535", true}}, kOnly, "00001"},
        VerdictCase{"HideBeatsAMatchingShowRule", {{4, "TCP", true}, {2, "10.0.0.*", false}}, kOnly, "01000"},
        VerdictCase{"HideSourceMaskMirroredToDestination", {{0, "8.8.*", false}}, kMirror, "11101"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both rules would hide everything if their types were honoured. Instead, kAll accepts the record
// as if no rules existed, kOnly rejects it for lack of a show rule, and nothing is coloured.
TEST_F(RulesTest, RulesOfUnknownTypeTakeNoPart) {
    const RowId r = add("10.0.0.1", 80, "10.0.0.1", 80, "TCP");
    Settings s;
    Settings::Rule missingType = ruleOf({2, "*", false});
    missingType.Type = Settings::Rule::kNoType;
    Settings::Rule outOfRange = ruleOf({2, "*", false});
    outOfRange.Type = "7";
    s.rules = {missingType, outOfRange};
    Rules rules;
    rules.load(s);

    rules.setSwitches(kAll);
    EXPECT_TRUE(rules.accepts(log, r));
    rules.setSwitches(kOnly);
    EXPECT_FALSE(rules.accepts(log, r));
    EXPECT_EQ(rules.cellColour(log, r, LogField::Dst_IP), std::nullopt);
    EXPECT_EQ(rules.list().size(), 2u); // still listed and written back
}

// --- colouring --------------------------------------------------------------------------------------

TEST_F(RulesTest, TheLastMatchingRuleColoursTheCell) {
    const RowId r = add("192.168.1.5", 1025, "10.0.0.1", 80, "TCP");
    Settings s;
    s.rules = {ruleOf({2, "10.*", true}, "$0000FF"), ruleOf({2, "10.0.0.1", false}, "$00FF00"),
               ruleOf({2, "172.*", true}, "$FF0000")};
    Rules rules;
    rules.load(s);
    rules.setSwitches(kPlain);
    EXPECT_EQ(rules.cellColour(log, r, LogField::Dst_IP), 0x00FF00);
    // Only the matching cell is coloured.
    EXPECT_EQ(rules.cellColour(log, r, LogField::Src_IP), std::nullopt);
    EXPECT_EQ(rules.cellColour(log, r, LogField::Dst_port), std::nullopt);

    // With index 1 unticked, the earlier matching rule's colour applies again.
    rules.setTicked(1, false);
    EXPECT_EQ(rules.cellColour(log, r, LogField::Dst_IP), 0x0000FF);
}

TEST_F(RulesTest, MirroredColouringFollowsListOrder) {
    const RowId r = add("10.0.0.7", 1025, "192.168.1.5", 80, "TCP");
    Settings s;
    s.rules = {ruleOf({0, "10.*", true}, "$0000FF"), ruleOf({2, "10.*", true}, "$00FF00")};
    Rules rules;
    rules.load(s);

    rules.setSwitches(kPlain);
    // Without the mirror only the source rule reaches the source cell.
    EXPECT_EQ(rules.cellColour(log, r, LogField::Src_IP), 0x0000FF);
    // The destination rule reaches the source cell only through the mirror, and comes later.
    rules.setSwitches(kMirror);
    EXPECT_EQ(rules.cellColour(log, r, LogField::Src_IP), 0x00FF00);
    EXPECT_EQ(rules.cellColour(log, r, LogField::Dst_IP), std::nullopt);
}

TEST_F(RulesTest, ARuleWithoutColourDoesNotRepaint) {
    const RowId r = add("192.168.1.5", 1025, "10.0.0.1", 80, "TCP");
    Settings s;
    s.rules = {ruleOf({3, "80", true}, "$0000FF"), ruleOf({3, "8?", true}, Settings::Rule::kNoColor)};
    Rules rules;
    rules.load(s);
    // "8?" also matches port 80 and comes later, but having no colour it leaves the first rule's
    // colour in place.
    EXPECT_EQ(rules.cellColour(log, r, LogField::Dst_port), 0x0000FF);
}

// --- editing the list -----------------------------------------------------------------------------

TEST(RuleNames, KindWordValueAndShowWord) {
    EXPECT_EQ(ruleName(0, "192.168.1.*", true), "IPSrc 192.168.1.* show");
    EXPECT_EQ(ruleName(1, "80", false), "PortSrc 80 hide");
    EXPECT_EQ(ruleName(2, "10.0.0.1", true), "IPDst 10.0.0.1 show");
    EXPECT_EQ(ruleName(3, "443", true), "PortDst 443 show");
    EXPECT_EQ(ruleName(4, "udp", false), "Proto udp hide");
    // The stems agree with dropping the last five characters, counted as characters rather than
    // bytes: "Правило" has seven, leaving "Пр", while "show" has only four and yields empty text.
    EXPECT_EQ(ruleNameStem("Proto тсп show"), "Proto тсп");
    EXPECT_EQ(ruleNameStem("Правило"), "Пр");
    EXPECT_EQ(ruleNameStem("show"), "");
}

TEST(RuleList, AddedRulesAreTickedAndStoredAsTexts) {
    Rules rules;
    // Arguments are value, type, colour, show flag and a confirm callback; none is needed when no
    // rule has the same name.
    const auto res = rules.addOrUpdate("10.0.0.*", 0, 0x123, true, nullptr);
    EXPECT_EQ(res.outcome, Rules::EditOutcome::Added);
    EXPECT_EQ(res.index, 0);
    ASSERT_EQ(rules.size(), 1);
    // Fields run title, value, type, colour, tick, show; colour 0x123 is written as "$000123",
    // padded to six hex digits, and a new rule is always ticked.
    EXPECT_EQ(rules.list()[0], (Settings::Rule{"IPSrc 10.0.0.* show", "10.0.0.*", "0", "$000123", "1", "1"}));

    rules.addOrUpdate("53", 3, 0xFF8000, false, nullptr);
    EXPECT_EQ(rules.list()[1], (Settings::Rule{"PortDst 53 hide", "53", "3", "$FF8000", "1", "0"}));
}

TEST(RuleList, NothingIsAddedWithoutValueOrType) {
    Rules rules;
    bool asked = false;
    // The assignment yields true, so the callback agrees and also records that it was asked.
    const auto confirm = [&](const std::string&) { return asked = true; };
    EXPECT_EQ(rules.addOrUpdate("", 0, 0, true, confirm).outcome, Rules::EditOutcome::Ignored);
    // Types -1 and 5 fall outside the five kinds, so the rule is ignored before any question is
    // asked.
    EXPECT_EQ(rules.addOrUpdate("10.*", -1, 0, true, confirm).outcome, Rules::EditOutcome::Ignored);
    EXPECT_EQ(rules.addOrUpdate("10.*", 5, 0, true, confirm).outcome, Rules::EditOutcome::Ignored);
    EXPECT_EQ(rules.size(), 0);
    EXPECT_FALSE(asked);
}

class RuleReplace : public ::testing::Test {
protected:
    // Three ticked show rules in colour 0xFF, then the middle one (IPSrc 10.0.0.*) is unticked for
    // the replace tests.
    RuleReplace() {
        rules.addOrUpdate("80", 3, 0xFF, true, nullptr);
        rules.addOrUpdate("10.0.0.*", 0, 0xFF, true, nullptr);
        rules.addOrUpdate("udp", 4, 0xFF, true, nullptr);
        rules.setTicked(1, false);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& r : rules.list())
            out.push_back(r.title);
        return out;
    }
    Rules rules;
    std::vector<std::string> questions;
};

TEST_F(RuleReplace, YesReplacesAtTheSamePlace) {
    const auto res = rules.addOrUpdate("10.0.0.*", 0, 0x00FF00, false, [&](const std::string& q) {
        questions.push_back(q);
        return true;
    });
    EXPECT_EQ(res.outcome, Rules::EditOutcome::Replaced);
    // The replaced rule keeps its index 1 instead of moving to the end.
    EXPECT_EQ(res.index, 1);
    EXPECT_EQ(questions,
              std::vector<std::string>{"Название \"IPSrc 10.0.0.*\" уже существует!\r\nОбновить?"});
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"PortDst 80 show", "IPSrc 10.0.0.* hide", "Proto udp show"}));
    // Replacing ticks the rule again, although the fixture had unticked it.
    EXPECT_EQ(rules.list()[1].Checked, "1");
    EXPECT_EQ(rules.list()[1].Color, "$00FF00");
}

TEST_F(RuleReplace, NoKeepsTheList) {
    const std::vector<Settings::Rule> before = rules.list();
    const auto res =
        rules.addOrUpdate("10.0.0.*", 0, 0x00FF00, false, [](const std::string&) { return false; });
    EXPECT_EQ(res.outcome, Rules::EditOutcome::Declined);
    EXPECT_EQ(rules.list(), before);
}

TEST_F(RuleReplace, OnlyTheSameKindAndExactValueCountAsTheSameName) {
    const auto agree = [&](const std::string& q) {
        questions.push_back(q);
        return true;
    };
    // Type 2 differs from the existing type 0, and the value "UDP" differs in case from "udp", so
    // both count as new names; the comparison is case-sensitive. No question is asked, and three
    // additions on top of three give six.
    EXPECT_EQ(rules.addOrUpdate("10.0.0.*", 2, 0, true, agree).outcome, Rules::EditOutcome::Added);
    EXPECT_EQ(rules.addOrUpdate("UDP", 4, 0, true, agree).outcome, Rules::EditOutcome::Added);
    EXPECT_EQ(rules.addOrUpdate("10.0.0.", 0, 0, true, agree).outcome, Rules::EditOutcome::Added);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(rules.size(), 6);
}

TEST_F(RuleReplace, DeletedRulesAreHandedOverForErasure) {
    // Index 3 is past the end of the three rules, so remove refuses it.
    EXPECT_FALSE(rules.remove(3));
    EXPECT_TRUE(rules.remove(0));
    EXPECT_EQ(titles(), (std::vector<std::string>{"IPSrc 10.0.0.* show", "Proto udp show"}));
    EXPECT_EQ(rules.pendingErasures(), std::vector<std::string>{"PortDst 80 show"});

    Settings s;
    s.sectionsToErase = {"Old title", "PortDst 80 show"};
    rules.store(s);
    // The title already listed for erasure is not added a second time, and the entry that was
    // already there is kept.
    EXPECT_EQ(s.sectionsToErase, (std::vector<std::string>{"Old title", "PortDst 80 show"}));
    EXPECT_EQ(s.rules, rules.list());
    // store hands the pending erasures over and clears them, so a second store would not repeat
    // them.
    EXPECT_TRUE(rules.pendingErasures().empty());
}

TEST_F(RuleReplace, TickingChangesTheVerdictAtOnce) {
    RecordTable log(logSchema());
    log.open();
    // Six cells only, omitting the last two integer fields that the fixture's add() fills.
    log.appendRow({Cell::real(38051.5), Cell::integer(ip("10.0.0.1")), Cell::integer(80),
                   Cell::integer(ip("192.168.1.5")), Cell::integer(1025), Cell::text("TCP")});
    rules.setSwitches(kOnly);
    EXPECT_TRUE(rules.accepts(log, 0)); // port 80
    rules.toggleTicked(0);
    // Index 1 was left unticked by the fixture, so only the udp rule remains ticked and it does
    // not match this TCP record.
    EXPECT_FALSE(rules.accepts(log, 0)); // only udp is left ticked
    EXPECT_TRUE(rules.anyTicked());
    rules.toggleTicked(2);
    EXPECT_FALSE(rules.anyTicked());
    rules.setTicked(1, true);
    EXPECT_TRUE(rules.anyTicked());
}

TEST(RuleList, LoadAndStoreKeepUnsetTexts) {
    Settings in;
    in.rules.push_back(Settings::Rule{"IPSrc 1.* show", "1.*", "0", "$0000FF", "1", "1"});
    // A rule with only its title set passes through load and store unchanged, with its empty texts
    // kept as they were.
    in.rules.push_back(Settings::Rule{.title = "Broken show"});
    Rules rules;
    rules.load(in);
    Settings out;
    rules.store(out);
    EXPECT_EQ(out.rules, in.rules);
}

} // namespace
} // namespace vdx::test
