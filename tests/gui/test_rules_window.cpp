/*
 * Tests a rules window that sits between a rule list and a view filter over a three-record traffic
 * table. The fixture fills Settings from compact RuleDef entries, loads them into Rules, builds
 * the window over those rules and the filter, then applies the start state of the four boxes.
 * Tests act as the user with clicks on check indicators and space-bar presses in the list. They
 * read results back as strings of 1s and 0s: box ticks, enabled states, list and rule ticks, and
 * which records the filter accepts. Parameterised suites cover the start states and placement on a
 * 1024 by 768 screen, and a plain test checks rulesWindowFrame on a 1280 by 900 screen.
 */
#include "rules_window.h"
#include "support/address_helper.h"

#include "config/settings.h"
#include "report/rules.h"
#include "report/view_filter.h"
#include "tables/address.h"
#include "tables/datetime.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <QCheckBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace vdx;
using vdx::test::ip;

namespace {

// Compact form of one rule: type number, value, whether it shows or hides matches, and whether it
// is ticked.
struct RuleDef {
    int type;
    const char* value;
    bool show;
    bool ticked;
};

// Builds the settings form of a rule: Type becomes its decimal text, the two flags become "1" or
// "0", and every rule gets the same colour; the title comes from ruleName over type, value and
// show.
Settings::Rule ruleOf(const RuleDef& r) {
    Settings::Rule rule;
    rule.title = ruleName(r.type, r.value, r.show);
    rule.Value = r.value;
    rule.Type = std::to_string(r.type);
    rule.Color = "$0000FF";
    rule.Checked = r.ticked ? "1" : "0";
    rule.Show = r.show ? "1" : "0";
    return rule;
}

// A rules window over its own rules, view filter and a three-record traffic table:
//   row 0: 192.168.1.5 -> 10.0.0.1:80
//   row 1: 10.0.0.1 -> 192.168.1.5:80
//   row 2: 192.168.1.5 -> 10.0.0.2:443
class RulesWindowTest : public ::testing::Test {
protected:
    // Each record is added with dst first, so these three calls produce the rows listed above the
    // class.
    RulesWindowTest() {
        log.open();
        addRecord("10.0.0.1", "192.168.1.5", 80);
        addRecord("192.168.1.5", "10.0.0.1", 80);
        addRecord("10.0.0.2", "192.168.1.5", 443);
    }

    // Loads the rules and applies the boxes' start state, as the start-up does.
    RulesWindow& start(const std::vector<RuleDef>& defs, bool use, bool only, bool mirror, bool all) {
        for (const RuleDef& d : defs)
            settings.rules.push_back(ruleOf(d));
        // Each Auto/Only/Mirror/Abs field maps to one box, in the order use, only, mirror, all
        // used by ticks().
        settings.AutoRulez = use;
        settings.OnlyRulez = only;
        settings.MirrorRulez = mirror;
        settings.AbsRulez = all;
        // The rules are loaded before the window is built, so the new window can list them;
        // applyStartState then turns the stored switches into box states.
        rules.load(settings);
        window = std::make_unique<RulesWindow>(rules, filter);
        window->applyStartState(settings);
        return *window;
    }

    void addRecord(std::string_view dst, std::string_view src, int dstPort) {
        // Column order is date, destination address, destination port, source address, source
        // port, protocol and two counters; every source port is 1025, so only destination ports
        // can match port 80.
        log.appendRow({Cell::real(encodeDate(2004, 3, 5)), Cell::integer(ip(dst)), Cell::integer(dstPort),
                       Cell::integer(ip(src)), Cell::integer(1025), Cell::text("TCP"), Cell::integer(100),
                       Cell::integer(200)});
    }

    // What the view filter accepts of the three records, as 1 (shown) and 0.
    std::string shown() const {
        std::string out;
        // One character per stored row, in row order, so "011" means row 0 is filtered out.
        for (RowId r = 0; r < log.storedRows(); ++r)
            out += filter.accepts(log, r) ? '1' : '0';
        return out;
    }

    QCheckBox* box(const char* name) const {
        auto* b = window->findChild<QCheckBox*>(QString::fromLatin1(name));
        // A missing box fails the test with its name rather than passing silently.
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    QListWidget* list() const { return window->findChild<QListWidget*>(QStringLiteral("lbRules")); }

    // A mouse click on the box's check indicator.
    void click(const char* name) const {
        QCheckBox* b = box(name);
        QStyleOptionButton opt;
        opt.initFrom(b);
        // The indicator rectangle comes from the box's own style, so the click lands on the check
        // mark wherever that style draws it.
        const QRect indicator = b->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, b);
        QTest::mouseClick(b, Qt::LeftButton, {}, indicator.center());
    }

    // Checks or unticks a rule in the list as the user does: current item, then the space bar.
    void toggleRule(int row) const {
        // The space bar toggles only the current item, so the row is made current first.
        list()->setCurrentRow(row);
        QTest::keyClick(list(), Qt::Key_Space);
    }

    // The boxes' states as "use only mirror all", each 1 or 0, and their enabled states likewise.
    std::string ticks() const {
        std::string out;
        for (const char* n : {"cbUse", "cbOnly", "cbMirror", "cbAbs"})
            out += box(n)->isChecked() ? '1' : '0';
        return out;
    }
    std::string enabled() const {
        std::string out;
        for (const char* n : {"cbUse", "cbOnly", "cbMirror", "cbAbs"})
            out += box(n)->isEnabled() ? '1' : '0';
        return out;
    }
    std::string listTicks() const {
        std::string out;
        for (int i = 0; i < list()->count(); ++i)
            out += list()->item(i)->checkState() == Qt::Checked ? '1' : '0';
        return out;
    }
    // Reads the ticks from the rules themselves, so comparing with listTicks() shows whether list
    // and rules agree.
    std::string ruleTicks() const {
        std::string out;
        for (const Settings::Rule& r : rules.list())
            out += ruleTicked(r) ? '1' : '0';
        return out;
    }

    Settings settings;
    // Members are built in declaration order and destroyed in reverse, so rules exists before
    // filter takes its address, and window, declared last, is destroyed before the rules and
    // filter it was built over.
    RecordTable log{logSchema()};
    Rules rules;
    ViewFilter filter{&rules};
    std::unique_ptr<RulesWindow> window;
};

const RuleDef kHideDst{2, "10.0.0.1", false, true};
// Type 3 is listed as PortDst: a show rule for port 80, unticked.
const RuleDef kPort80{3, "80", true, false};

TEST_F(RulesWindowTest, CaptionsHintsAndNames) {
    RulesWindow& w = start({}, false, false, true, true);
    EXPECT_EQ(w.objectName(), QStringLiteral("RulesWindow"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Правила"));
    EXPECT_EQ(w.minimumSize(), QSize(160, 120));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        << "above the main window only, not above every other program";
    const struct {
        const char* name;
        QString caption, hint;
    } boxes[] = {
        {"cbUse", QStringLiteral("Использовать"), QStringLiteral("Использовать правила")},
        {"cbOnly", QStringLiteral("Показать только"), QStringLiteral("Показать только правила")},
        {"cbMirror", QStringLiteral("Зеркало Src <=> Dst"), QStringLiteral("Зеркало правил Src <=> Dst ")},
        {"cbAbs", QStringLiteral("Полное соответствие"), QStringLiteral("Полное соответствие всем правилам")},
    };
    for (const auto& b : boxes) {
        ASSERT_NE(box(b.name), nullptr);
        EXPECT_EQ(box(b.name)->text(), b.caption) << b.name;
        EXPECT_EQ(box(b.name)->toolTip(), b.hint) << b.name;
    }
    EXPECT_NE(list(), nullptr);
}

// --- start state ---------------------------------------------------------------------------------

struct StartCase {
    // One start-up case: the four stored switches, whether the hide rule is ticked, and the
    // expected box ticks, enabled states and filter state.
    const char* name;
    bool use, only, mirror, all;
    bool ruleTicked;
    const char* ticks;   // use only mirror all
    const char* enabled; // likewise
    bool rulesOn;
};

// Prints only the case name in test output.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class RulesWindowStart : public RulesWindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(RulesWindowStart, BoxesFromSettings) {
    const StartCase& c = GetParam();
    RuleDef hide = kHideDst;
    hide.ticked = c.ruleTicked;
    start({hide, kPort80}, c.use, c.only, c.mirror, c.all);
    window->show();

    EXPECT_EQ(ticks(), c.ticks);
    EXPECT_EQ(enabled(), c.enabled);
    EXPECT_EQ(filter.rulesOn(), c.rulesOn);
    // The rule switches follow the stored settings even when Use ends unticked, as in the last
    // case.
    EXPECT_EQ(rules.switches(), (RuleSwitches{c.only, c.mirror, c.all}));
    ASSERT_EQ(list()->count(), 2);
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("IPDst 10.0.0.1 hide"));
    EXPECT_EQ(list()->item(1)->text(), QStringLiteral("PortDst 80 show"));
    // The list's check marks must match the loaded rules' ticks.
    EXPECT_EQ(listTicks(), ruleTicks());
}

// In the defaults case only Use is enabled ("1000"), and the other three boxes keep their stored
// ticks while disabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesWindowStart,
    ::testing::Values(StartCase{"defaults", false, false, true, true, true, "0011", "1000", false},
                      StartCase{"inUse", true, false, true, true, true, "1011", "1111", true},
                      StartCase{"inUseOnlyNoMirror", true, true, false, false, true, "1100", "1111", true},
                      // "Использовать" cannot be in use without a ticked rule: it would be
                      // disabled and stuck.
                      StartCase{"inUseWithoutTickedRule", true, false, true, true, false, "0011", "0000",
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the boxes -----------------------------------------------------------------------------------

TEST_F(RulesWindowTest, UseBoxEnablesTheOthersAndSwitchesTheRules) {
    // Use starts unticked with one ticked rule, so only Use is enabled.
    start({kHideDst}, false, false, true, true);
    window->show();
    QSignalSpy changed(window.get(), &RulesWindow::viewChanged);

    click("cbUse");
    EXPECT_EQ(ticks(), "1011");
    EXPECT_EQ(enabled(), "1111");
    EXPECT_TRUE(filter.rulesOn());
    EXPECT_TRUE(filter.isOn());
    EXPECT_TRUE(window->useTicked());
    EXPECT_FALSE(changed.isEmpty());

    changed.clear();
    click("cbUse");
    EXPECT_EQ(ticks(), "0011");
    EXPECT_EQ(enabled(), "1000");
    EXPECT_FALSE(filter.rulesOn());
    EXPECT_FALSE(filter.isOn());
    EXPECT_FALSE(changed.isEmpty());

    // A disabled box ignores clicks.
    click("cbMirror");
    // cbMirror is disabled after Use is unticked, so the ticks stay "0011".
    EXPECT_EQ(ticks(), "0011");
}

TEST_F(RulesWindowTest, BoxClicksReachTheVerdict) {
    // Destination hide rule 10.0.0.1, in use, nothing else required.
    start({kHideDst}, true, false, false, false);
    window->show();
    EXPECT_EQ(shown(), "011");

    QSignalSpy changed(window.get(), &RulesWindow::viewChanged);
    click("cbMirror"); // the source side is tested too
    EXPECT_EQ(shown(), "001");
    EXPECT_FALSE(changed.isEmpty());

    click("cbAbs"); // every record must match the hide rule: none is shown
    EXPECT_EQ(shown(), "000");
    // The second click unticks full match again before Use is switched off.
    click("cbAbs");

    click("cbUse"); // rules switch off: everything shown
    EXPECT_EQ(shown(), "111");
    EXPECT_FALSE(filter.rulesOn());
}

TEST_F(RulesWindowTest, OnlyBoxSelectsTheRecordsOfTickedRules) {
    RuleDef port80 = kPort80;
    port80.ticked = true;
    RuleDef hide = kHideDst;
    hide.ticked = false;
    start({hide, port80}, true, false, true, false);
    window->show();
    // The only ticked rule shows port 80, and showing hides nothing while Only is off.
    EXPECT_EQ(shown(), "111");
    click("cbOnly");
    EXPECT_EQ(rules.switches().only, true);
    // Rows 0 and 1 have destination port 80 and row 2 has 443, so only rows 0 and 1 pass;
    // mirroring adds nothing because every source port is 1025.
    EXPECT_EQ(shown(), "110");
}

// --- the list ------------------------------------------------------------------------------------

TEST_F(RulesWindowTest, UntickingTheLastTickedRuleUnticksUse) {
    start({kHideDst, kPort80}, true, true, true, false);
    window->show();
    ASSERT_EQ(ticks(), "1110");
    QSignalSpy changed(window.get(), &RulesWindow::viewChanged);

    // Unticks the hide rule, the only ticked one; Use is then unticked and all boxes disabled,
    // while Only and Mirror keep their ticks.
    toggleRule(0);
    EXPECT_EQ(ruleTicks(), "00");
    EXPECT_EQ(listTicks(), "00");
    EXPECT_EQ(ticks(), "0110");
    EXPECT_EQ(enabled(), "0000");
    EXPECT_FALSE(filter.rulesOn());
    EXPECT_EQ(shown(), "111");
    EXPECT_FALSE(changed.isEmpty());

    // Ticking a rule again makes "Использовать" usable without reopening the window.
    toggleRule(1);
    // Ticking port 80 enables Use again ("1000") but does not tick it.
    EXPECT_EQ(ruleTicks(), "01");
    EXPECT_EQ(ticks(), "0110");
    EXPECT_EQ(enabled(), "1000");
    click("cbUse");
    EXPECT_TRUE(filter.rulesOn());
    EXPECT_EQ(enabled(), "1111");
}

TEST_F(RulesWindowTest, UntickingOneOfTwoRulesKeepsUse) {
    RuleDef port80 = kPort80;
    port80.ticked = true;
    start({kHideDst, port80}, true, false, false, false);
    window->show();
    // Both rules are ticked; the hide rule removes row 0, and the show rule hides nothing while
    // Only is off.
    EXPECT_EQ(shown(), "011");

    QSignalSpy changed(window.get(), &RulesWindow::viewChanged);
    toggleRule(0);
    EXPECT_EQ(ruleTicks(), "01");
    EXPECT_EQ(ticks(), "1000");
    EXPECT_EQ(enabled(), "1111");
    EXPECT_TRUE(filter.rulesOn());
    // With the hide rule unticked, nothing is hidden, and Use stays on because port 80 is still
    // ticked.
    EXPECT_EQ(shown(), "111");
    EXPECT_FALSE(changed.isEmpty()); // also needed to recolour the grid
}

TEST_F(RulesWindowTest, ShowingReloadsRulesChangedWhileHidden) {
    start({kHideDst, kPort80}, true, false, true, true);
    window->show();
    window->hide();

    // These ticks change while the window is hidden, so the list is stale until it is shown again.
    rules.setTicked(0, false);
    rules.setTicked(1, true);
    // toggleShown returns true when it shows the window and false when it hides it.
    EXPECT_TRUE(window->toggleShown());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(listTicks(), "01");

    // The list and the rules stay in step afterwards.
    toggleRule(0);
    EXPECT_EQ(ruleTicks(), "11");
    EXPECT_EQ(listTicks(), "11");

    // A rule added elsewhere appears on the next showing, and ticking it reaches the right rule.
    settings.rules = rules.list();
    // The settings are copied from the current rules first, so reloading keeps the "11" ticks and
    // only adds an unticked third rule of type 4.
    settings.rules.push_back(ruleOf({4, "udp", true, false}));
    rules.load(settings);
    // Hides and then shows again, so the list is rebuilt with three rows.
    EXPECT_FALSE(window->toggleShown());
    EXPECT_TRUE(window->toggleShown());
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->item(2)->text(), QStringLiteral("Proto udp show"));
    toggleRule(2);
    EXPECT_EQ(ruleTicks(), "111");
}

TEST_F(RulesWindowTest, ShowingUnticksUseWhenNoRuleIsTicked) {
    start({kHideDst}, true, false, true, true);
    window->show();
    window->hide();
    rules.setTicked(0, false); // unticked elsewhere while the window was hidden
    window->show();
    // With no ticked rule left, showing the window unticks Use and disables every box, while
    // Mirror and full match keep their ticks.
    EXPECT_EQ(ticks(), "0011");
    EXPECT_EQ(enabled(), "0000");
    EXPECT_FALSE(filter.rulesOn());
}

// --- reset, place, close -------------------------------------------------------------------------

TEST_F(RulesWindowTest, ResetForAnalysisUnticksUseAndOnly) {
    start({kHideDst}, true, true, true, false);
    window->show();
    ASSERT_TRUE(filter.rulesOn());
    QSignalSpy changed(window.get(), &RulesWindow::viewChanged);

    window->resetForAnalysis();
    // Use and Only are unticked and Mirror is kept; Use stays enabled because the hide rule is
    // still ticked.
    EXPECT_EQ(ticks(), "0010");
    EXPECT_EQ(enabled(), "1000");
    EXPECT_FALSE(filter.rulesOn());
    EXPECT_EQ(rules.switches(), (RuleSwitches{false, true, false}));
    EXPECT_FALSE(window->useTicked());
    EXPECT_FALSE(changed.isEmpty());
}

// A stored position and height, and the place the window should take on a 1024 by 768 screen.
struct PlaceCase {
    const char* name;
    int x, y, height;
    QPoint pos;
    int expectedHeight;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class RulesWindowPlaceTest : public RulesWindowTest, public ::testing::WithParamInterface<PlaceCase> {};

// placeFrom corrects the stored place against the given screen, and storePlace must write back the
// corrected values.
TEST_P(RulesWindowPlaceTest, StoredPlaceCorrectedWhenOffTheScreen) {
    const PlaceCase& c = GetParam();
    start({}, false, false, true, true);
    settings.RulPozX = c.x;
    settings.RulPozY = c.y;
    settings.RulHeight = c.height;
    window->placeFrom(settings, QRect(0, 0, 1024, 768));
    EXPECT_EQ(window->pos(), c.pos);
    EXPECT_EQ(window->height(), c.expectedHeight);
    // The width is at least the 160 from the window's minimum size.
    EXPECT_GE(window->width(), 160);

    Settings stored;
    window->storePlace(stored);
    EXPECT_EQ(QPoint(stored.RulPozX, stored.RulPozY), c.pos);
    EXPECT_EQ(stored.RulHeight, c.expectedHeight);
}

// An x or y outside the screen, including negative values, becomes 10; a height above the screen
// or below zero becomes 120, the minimum height; the other coordinate is kept.
INSTANTIATE_TEST_SUITE_P(Cases, RulesWindowPlaceTest,
                         ::testing::Values(PlaceCase{"onScreen", 802, 0, 600, {802, 0}, 600},
                                           PlaceCase{"leftBeyondWidth", 5000, 40, 300, {10, 40}, 300},
                                           PlaceCase{"negativeLeft", -3, 40, 300, {10, 40}, 300},
                                           PlaceCase{"topBeyondHeight", 100, 900, 300, {100, 10}, 300},
                                           PlaceCase{"negativeTop", 100, -1, 300, {100, 10}, 300},
                                           PlaceCase{"heightBeyondScreen", 100, 40, 800, {100, 40}, 120},
                                           PlaceCase{"negativeHeight", 100, 40, -5, {100, 40}, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RulesWindowFrame, StandsBesideTheMainWindowWhereThereIsRoomAndStaysOnTheScreen) {
    const QRect screen(0, 0, 1280, 900);
    struct Case {
        const char* name;
        std::optional<QRect> mainFrame; // none: the stored place of the settings
        int storedX;
        QRect expected;
    };
    // Width 200 throughout. Beside a 0..802 window the right side has room, so x is 802. A main
    // window at 300..1200 leaves only 80 pixels on the right, so x is 300 - 200 = 100. When
    // neither side has room, x is 1280 - 200 = 1080. A frame taller than the screen is cut to y 0
    // and height 900. With no main frame the stored place is used: 1200 is pulled back to 1080,
    // and 5000 is reset to 10.
    const Case cases[] = {
        {"rightOfTheDefaultWindow", QRect(0, 0, 802, 600), 0, QRect(802, 0, 200, 600)},
        {"leftWhenOnlyThatSideHasRoom", QRect(300, 20, 900, 600), 0, QRect(100, 20, 200, 600)},
        {"screenEdgeWhenNeitherSideHasRoom", QRect(100, 0, 1100, 800), 0, QRect(1080, 0, 200, 800)},
        {"maximisedWindow", QRect(0, 0, 1280, 900), 0, QRect(1080, 0, 200, 900)},
        {"tallerThanTheScreen", QRect(0, 100, 700, 1200), 0, QRect(700, 0, 200, 900)},
        {"storedPlaceKept", std::nullopt, 600, QRect(600, 40, 200, 500)},
        {"storedPlaceHalfOffTheScreen", std::nullopt, 1200, QRect(1080, 40, 200, 500)},
        {"storedPlaceBeyondTheScreen", std::nullopt, 5000, QRect(10, 40, 200, 500)},
    };
    for (const Case& c : cases) {
        Settings s;
        s.RulPozX = c.storedX;
        s.RulPozY = 40;
        s.RulHeight = 500;
        EXPECT_EQ(rulesWindowFrame(s, screen, 200, c.mainFrame), c.expected) << c.name;
    }
}

TEST_F(RulesWindowTest, CloseBoxHidesAndTellsTheMainWindow) {
    start({kHideDst}, true, false, true, true);
    window->show();
    QSignalSpy closed(window.get(), &RulesWindow::closedByUser);

    // close() hides the window and emits closedByUser once, without changing any rule switch.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed.count(), 1);
    // Hiding changes no switch.
    EXPECT_TRUE(filter.rulesOn());

    // Showing the window again through toggleShown does not emit closedByUser a second time.
    EXPECT_TRUE(window->toggleShown());
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
