// The options dialog inside the main window: each page's bindings to the settings and tables,
// the reactions while it is open, the closing steps, the import, the rules shared with the rules
// window, the price grid, and the network scanner against a name service of the test's own.

#include "chart_panel.h"
#include "main_window.h"
#include "options/prompts.h"
#include "rules_window.h"
#include "scratch_folder.h"
#include "trend_chart.h"

#include "config/app_paths.h"
#include "names/name_service.h"
#include "report/rules.h"
#include "tables/address.h"
#include "tables/datetime.h"
#include "tables/schemas.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace vdx;

namespace {

// Answers the dialog's questions from a script and keeps what it was asked and told.
class ScriptedPrompts : public Prompts {
public:
    // Each call takes the next scripted answer, front first. Once the script runs out every
    // further question is answered yes, so a test that queues nothing accepts all questions. The
    // caption and text are kept joined by ": ", which is the form the tests compare against.
    bool ask(QWidget*, const QString& caption, const QString& text) override {
        asked.push_back(caption + ": " + text);
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Messages are only recorded, never answered, so a test can count the errors reported and
    // match their "caption: text" form.
    void tell(QWidget*, const QString& caption, const QString& text) override {
        told.push_back(caption + ": " + text);
    }
    // Only the prompt text is recorded, without a caption, and whatever folder the test set is
    // returned; that is an empty string when the test set none.
    QString chooseFolder(QWidget*, const QString& text, const QString&) override {
        asked.push_back(text);
        return folder;
    }
    // Records only the title, so a test can check which chooser was opened; it returns the file
    // the test set beforehand.
    QString chooseFile(QWidget*, const QString& title, const QString&) override {
        asked.push_back(title);
        return file;
    }
    // Stays empty unless a test sets it, which stands for a cancelled colour pick.
    std::optional<QColor> chooseColour(QWidget*, const QColor&) override { return colour; }

    // Consumed front first by ask(); an empty deque means yes to everything.
    std::deque<bool> answers;
    // Holds questions as "caption: text", and folder or file prompts as their bare text, in call
    // order.
    QStringList asked;
    QStringList told;
    QString folder;
    QString file;
    std::optional<QColor> colour;
};

// Names from a table. Each lookup notes the main window's status text of that moment (the
// address being looked up); a lookup of holdOn presses "Стоп!" through the window's event queue
// and waits until that press was taken, as a slow name service would while the user stops.
class TableNameService : public NameService {
public:
    // The address is formatted as dotted text before anything else, so recording, the holdOn match
    // and the table lookup all use that same string.
    std::optional<std::string> hostName(uint32_t address) override {
        const std::string text = formatAddress(address);
        {
            // The record is taken under the mutex, and stopTaken is atomic, so the lookups and the
            // GUI side can reach these members at the same time.
            std::lock_guard lock(mutex);
            asked.push_back(text);
        }
        // The click is queued rather than called directly, so the window's event loop handles it
        // as a real press during the lookup. The wait polls every 1 ms for at most 10000 rounds
        // (about 10 seconds), so a press that is never taken ends the wait instead of hanging the
        // test.
        if (text == holdOn && stopButton) {
            QMetaObject::invokeMethod(stopButton, &QPushButton::click, Qt::QueuedConnection);
            for (int i = 0; i < 10000 && !stopTaken; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // An address missing from the table gives no name, the same as a failed lookup.
        const auto it = names.find(text);
        return it == names.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    // Dotted address text mapped to the name returned for it.
    std::map<std::string, std::string> names;
    // Every address looked up, in the order of the calls; tests compare this against the expected
    // scan order.
    std::vector<std::string> asked;
    std::mutex mutex;
    // The dotted address whose lookup presses the stop button; empty means no lookup does.
    std::string holdOn;
    // Must be set together with holdOn for the press to happen; while it is null, holdOn has no
    // effect.
    QPushButton* stopButton = nullptr;
    std::atomic<bool> stopTaken{false};
};

class OptionsTest : public ::testing::Test {
protected:
    // prompts is declared after m_window, so by member order it would be destroyed first.
    // Resetting the window here ends the dialog, which holds a pointer to prompts, while prompts
    // still exists.
    void TearDown() override { m_window.reset(); }

    // Names are relative to the scratch folder; "data/…" lands in the folder the window reads its
    // tables from.
    void write(const std::string& name, const std::vector<std::string>& lines) {
        m_folder.write(name, lines);
    }
    std::string read(const std::string& name) const { return m_folder.read(name); }
    // A filter set as the table holds it; the fields left out stay empty.
    void addFilterSet(std::string_view name, std::string_view mask, std::string_view path, int id, int traf,
                      std::string_view currency) {
        // The row is sized to every field. An empty mask, path or currency is left as a default
        // cell, not as empty text.
        std::vector<Cell> row(FilterField::Count);
        row[FilterField::Name] = Cell::text(name);
        if (!mask.empty()) row[FilterField::Mask] = Cell::text(mask);
        if (!path.empty()) row[FilterField::Path] = Cell::text(path);
        row[FilterField::ID] = Cell::integer(id);
        row[FilterField::Traf] = Cell::integer(traf);
        if (!currency.empty()) row[FilterField::Curr] = Cell::text(currency);
        // The row goes straight into the workspace's table, without passing through the dialog.
        ws().mFilter.appendRow(row);
    }

    // One stored filter set over the logs of the scratch folder, with a log of 5 January 2004
    // (headers "Название", "Mask", "Локальный путь", "ID" in Windows-1251).
    void writeFilterSetAndLog() {
        // The data row's path is the scratch folder itself, so the set finds the log written next
        // to it. The mask is written with doubled percent signs, the form the saved table takes,
        // as the check at the end of the filter-set test shows.
        write("data/filters.cs",
              {"\"\xcd\xe0\xe7\xe2\xe0\xed\xe8\xe5\",\"Mask\",\"\xcb\xee\xea\xe0\xeb\xfc\xed\xfb\xe9 "
               "\xef\xf3\xf2\xfc\",\"ID\",",
               "\"logs\",\"pack%%Y%%m%%d.txt\",\"" + m_dir.string() + "\",\"7\","});
        // Its one TCP line carries 1536 and 512, the numbers the size-unit test expects as sent
        // and received.
        write("pack20040105.txt",
              {"--- Time: 2004-01-05 12:34:56", " TCP 192.168.0.2 1025 10.0.0.1 80 1536 512", ""});
    }

    // Each call builds a fresh window, and assigning the pointer destroys any earlier one. The
    // prompts are installed after show(), on the dialog of the new window.
    MainWindow& window(std::string iniFile = {}) {
        if (iniFile.empty()) iniFile = (m_dir / "vdxAnalyzer.ini").string();
        m_window = std::make_unique<MainWindow>(AppPaths{(m_dir / "data").string(), iniFile});
        m_window->show();
        dialog().setPrompts(&prompts);
        return *m_window;
    }
    // Valid only after window() has run; before that m_window is null.
    OptionsDialog& dialog() const { return *m_window->optionsDialog(); }
    Workspace& ws() const { return m_window->workspace(); }
    const Settings& settings() const { return m_window->settings(); }

    // Shows the dialog without a modal loop, on a page.
    OptionsDialog& open(OptionsDialog::Page page) {
        dialog().setPage(page);
        dialog().show();
        return dialog();
    }
    // Closes through the OK button, so every closing step a user would trigger runs, including the
    // refusals that keep the dialog open.
    void closeDialog() { QTest::mouseClick(child<QPushButton>("sbOk"), Qt::LeftButton); }

    // A control of the dialog, or else of the main window (some names are used by both).
    template <typename T> T* child(const char* name) const {
        T* c = dialog().findChild<T*>(QString::fromLatin1(name));
        if (!c) c = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QTableView* grid(const char* name) const { return child<QTableView>(name); }
    // Reads through the view's model with DisplayRole by default, so the text is what the grid
    // shows, formatting included.
    QString cell(const char* gridName, int row, int column, int role = Qt::DisplayRole) const {
        QAbstractItemModel* m = grid(gridName)->model();
        return m->data(m->index(row, column), role).toString();
    }
    QColor cellColour(const char* gridName, int row, int column) const {
        QAbstractItemModel* m = grid(gridName)->model();
        return m->data(m->index(row, column), Qt::ForegroundRole).value<QColor>();
    }
    // Goes through the model's setData with EditRole, so the model's own checks run; the return
    // value tells whether the text was accepted.
    bool type(const char* gridName, int row, int column, const QString& text) const {
        QAbstractItemModel* m = grid(gridName)->model();
        return m->setData(m->index(row, column), text, Qt::EditRole);
    }
    // Selecting everything first makes the typed text replace the old content.
    void typeInto(const char* editName, const QString& text) {
        auto* edit = child<QLineEdit>(editName);
        edit->setFocus();
        edit->selectAll();
        // Key by key, Cyrillic letters included.
        for (const QChar c : text) {
            // Each key carries its character as event text with Key_unknown, so Cyrillic letters
            // come through. Keys typed this way run the edit's typing reactions, which setText()
            // would skip.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }

    vdx::test::ScratchFolder m_folder{"vdx_options"};
    // A reference into m_folder, which is valid because m_folder is declared first and so is built
    // first.
    const fs::path& m_dir = m_folder.path();
    std::unique_ptr<MainWindow> m_window;
    ScriptedPrompts prompts;
};

// ---- page "Общие" and the dialog's frame --------------------------------------------------------

struct BoxCase {
    // Object name of the check box on the page.
    const char* name;
    // Reads the setting the box is bound to from the live settings, so the value can be compared
    // after each click.
    std::function<bool(const Settings&)> setting;
};

// Each box is clicked twice, and after each click the setting must already match, with the dialog
// still open. The second click also puts the box back, so the cases do not affect one another.
TEST_F(OptionsTest, EveryBoxEditsItsSettingAtOnce) {
    window();
    open(OptionsDialog::Page::General);
    const BoxCase cases[] = {
        {"cbWinRul", [](const Settings& s) { return s.ShowRulez; }},
        {"cbAutoRul", [](const Settings& s) { return s.AutoRulez; }},
        {"cbOnlyRul", [](const Settings& s) { return s.OnlyRulez; }},
        {"cbMirror", [](const Settings& s) { return s.MirrorRulez; }},
        {"cbAbs", [](const Settings& s) { return s.AbsRulez; }},
        {"cbFTP", [](const Settings& s) { return s.AutoFTP; }},
        {"cbHints", [](const Settings& s) { return s.ShowHints; }},
        {"cbSavePoz", [](const Settings& s) { return s.SavePoz; }},
        {"cbSRC", [](const Settings& s) { return s.CopyToBuffer.SRC; }},
        {"cbDST", [](const Settings& s) { return s.CopyToBuffer.DST; }},
        {"cbTotal", [](const Settings& s) { return s.CopyToBuffer.Total; }},
        {"cbOnlySel", [](const Settings& s) { return s.CopyToBuffer.OnlySel; }},
        {"cbFormat", [](const Settings& s) { return s.CopyToBuffer.Format; }},
        {"cbASave", [](const Settings& s) { return s.AutoSave; }},
        {"cbVal", [](const Settings& s) { return s.GrafShowValue; }},
        {"cbHttp", [](const Settings& s) { return s.AddrFromHTTP; }},
    };
    for (const BoxCase& c : cases) {
        auto* box = child<QCheckBox>(c.name);
        // ASSERT stops the loop at the first box whose starting state differs from its setting,
        // because later comparisons would mean nothing.
        ASSERT_EQ(box->isChecked(), c.setting(settings())) << c.name << " starts from its setting";
        box->click();
        EXPECT_EQ(box->isChecked(), c.setting(settings())) << c.name;
        box->click();
        EXPECT_EQ(box->isChecked(), c.setting(settings())) << c.name;
    }
}

// The spin takes a value only from its arrows. Typing "5" leaves PozCountDay at 2, while ten Up
// presses from 2 reach the maximum and are clamped there for any column count up to 12.
TEST_F(OptionsTest, TheDayColumnSpinTakesArrowsOnlyWithinTheColumns) {
    window();
    open(OptionsDialog::Page::General);
    auto* spin = child<QSpinBox>("sePozCnt");
    EXPECT_EQ(spin->value(), 2);
    EXPECT_EQ(spin->maximum(), kSummaryGridColumns);
    spin->setFocus();
    QTest::keyClicks(spin, "5");
    EXPECT_EQ(settings().PozCountDay, 2) << "a typed value is not taken";
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(settings().PozCountDay, kSummaryGridColumns);

    // The CPU slider moves its setting at once as well; pageStep 5 is the jump that a page key or
    // a click on the track makes.
    auto* slider = child<QSlider>("tbCPUsege");
    EXPECT_EQ(slider->pageStep(), 5);
    slider->setValue(3);
    EXPECT_EQ(settings().CPUsage, 3);
}

TEST_F(OptionsTest, TheOptionsButtonShowsTheDialogModally) {
    window();
    QSignalSpy closed(&dialog(), &OptionsDialog::closed);
    QWidget* shown = nullptr;
    // A zero-delay timer runs inside the modal loop that the sbOpt click starts. It records which
    // widget is modal and closes through OK; without it the click below would not return.
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget();
        QTest::mouseClick(child<QPushButton>("sbOk"), Qt::LeftButton);
    });
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("sbOpt")), Qt::LeftButton);
    EXPECT_EQ(shown, &dialog());
    ASSERT_EQ(closed.count(), 1);
    // closed carries a bool as its first argument; with AutoSave on by default it comes out true.
    EXPECT_TRUE(closed.front().front().toBool()) << "autosave is on by default";
}

// The dialog is shown without setPage. The first time it opens on Prices; after that it opens on
// whatever tab was current when it closed.
TEST_F(OptionsTest, TheFirstOpeningShowsPricesAndLaterTheLastPage) {
    window();
    dialog().show();
    EXPECT_EQ(dialog().page(), OptionsDialog::Page::Prices);
    child<QTabWidget>("pages")->setCurrentIndex(int(OptionsDialog::Page::Hosts));
    closeDialog();
    EXPECT_FALSE(dialog().isVisible());
    dialog().show();
    EXPECT_EQ(dialog().page(), OptionsDialog::Page::Hosts);
    closeDialog();
    // The FTP download opens the dialog where its settings are edited.
    open(OptionsDialog::Page::Ftp);
    EXPECT_EQ(dialog().page(), OptionsDialog::Page::Ftp);
}

// Analysing the one day fills the labels and the grid. The sizes are shown with a non-breaking
// space as the group separator, so 1536 reads "1 536".
TEST_F(OptionsTest, TheSizeUnitRedrawsSummariesAndTotalsAtOnce) {
    writeFilterSetAndLog();
    MainWindow& w = window();
    w.setPeriod(encodeDate(2004, 1, 5), encodeDate(2004, 1, 5));
    QTest::mouseClick(child<QPushButton>("sbAnaliz"), Qt::LeftButton);
    ASSERT_EQ(child<QLabel>("lSend")->text(), QString::fromUtf8("1\u00a0536"));
    ASSERT_EQ(cell("dbgDST", 0, 2).trimmed(), QString::fromUtf8("1\u00a0536"));
    const int width = grid("dbgDST")->columnWidth(1);

    open(OptionsDialog::Page::General);
    // rgFS1 sets FormatSum 1. At that setting 1536 bytes show as "2 kb" and 512 as "1 kb", so 1.5
    // kb and 0.5 kb both come out rounded up. The labels and the grid change without a new
    // analysis.
    child<QRadioButton>("rgFS1")->click();
    EXPECT_EQ(child<QLabel>("lRecv")->text(), QStringLiteral("1 kb"));
    EXPECT_EQ(child<QLabel>("lSend")->text(), QStringLiteral("2 kb"));
    EXPECT_EQ(cell("dbgDST", 0, 2).trimmed(), QStringLiteral("2 kb"));
    EXPECT_EQ(grid("dbgDST")->columnWidth(1), width) << "widths stay";
    EXPECT_EQ(settings().FormatSum, 1);
}

// ---- closing -------------------------------------------------------------------------------------

struct CloseCase {
    const char* what;
    bool autoSave;
    // Left empty when no question is expected, and then nothing is queued.
    std::optional<bool> answer; // the answer to "Сохранить изменения?", when it is asked
    // Whether ShowHints=1 must end up in the file.
    bool written;
};

class ClosingSteps : public OptionsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingSteps, WriteOrAskAndKeepTheValuesForTheRun) {
    const CloseCase& c = GetParam();
    // The ini holds only AutoSave, and the snapshot taken before the window is built lets the "not
    // written" case compare the file byte for byte.
    write("vdxAnalyzer.ini", {"[Main]", std::string("AutoSave=") + (c.autoSave ? "1" : "0")});
    const std::string before = read("vdxAnalyzer.ini");
    window();
    if (c.answer) prompts.answers = {*c.answer};
    open(OptionsDialog::Page::General);
    // One click on the hints box is the only change; the expectation below shows that it leaves
    // ShowHints on.
    child<QCheckBox>("cbHints")->click();
    closeDialog();

    EXPECT_FALSE(dialog().isVisible());
    // The question is asked only when AutoSave is off, and exactly once.
    EXPECT_EQ(prompts.asked.size(), c.answer ? 1u : 0u);
    if (c.answer) {
        EXPECT_EQ(prompts.asked.front(), QStringLiteral("Внимание!: Сохранить изменения?"));
    }
    // Even when the user answers no, the changed value stays in effect for the rest of the run.
    EXPECT_TRUE(settings().ShowHints) << "the value is in effect for the run";
    const std::string after = read("vdxAnalyzer.ini");
    if (c.written)
        EXPECT_NE(after.find("ShowHints=1"), std::string::npos);
    else
        EXPECT_EQ(after, before) << "the file is left alone";
}

// Three closings. With autosave the file is written without a question; without it, yes writes the
// file and no leaves it untouched. The case names become the test names.
INSTANTIATE_TEST_SUITE_P(Options, ClosingSteps,
                         ::testing::Values(CloseCase{"autosave", true, std::nullopt, true},
                                           CloseCase{"asked_yes", false, true, true},
                                           CloseCase{"asked_no", false, false, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// The ini path lies in a folder that does not exist, so writing fails. AutoSave is on by default,
// so there is no question; there is one error message, and the dialog stays open.
TEST_F(OptionsTest, ASettingsFileThatCannotBeWrittenKeepsTheDialogOpen) {
    window((m_dir / "missing" / "vdxAnalyzer.ini").string());
    open(OptionsDialog::Page::General);
    closeDialog();
    EXPECT_TRUE(dialog().isVisible());
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_TRUE(prompts.told.front().startsWith(QStringLiteral("Ошибка!: Не могу записать в ")));
}

// The grid accepts an address without a name, but closing refuses the row. The dialog then
// switches back to the Hosts page, even though General was the current tab, so the faulty row is
// in view.
TEST_F(OptionsTest, AnEditATableRefusesKeepsTheDialogOpenOnItsPage) {
    window();
    open(OptionsDialog::Page::Hosts);
    QTest::mouseClick(child<QToolButton>("hostsNavigatorAdd"), Qt::LeftButton);
    ASSERT_TRUE(type("dbgHosts", 0, 1, QStringLiteral("10.0.0.9"))) << "an address without a name";
    child<QTabWidget>("pages")->setCurrentIndex(int(OptionsDialog::Page::General));
    closeDialog();
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().page(), OptionsDialog::Page::Hosts);
    ASSERT_EQ(prompts.told.size(), 1u);
    // Once the row has a name, the same close goes through and the row is stored.
    type("dbgHosts", 0, 0, QStringLiteral("nine"));
    closeDialog();
    EXPECT_FALSE(dialog().isVisible());
    ASSERT_EQ(ws().mResolv.storedRows(), 1u);
    EXPECT_EQ(ws().mResolv.textAt(0, ResolvField::HostName), "nine");
}

// ---- rules ---------------------------------------------------------------------------------------

TEST_F(OptionsTest, CheckMarksGoBothWaysBetweenTheTwoRuleLists) {
    // Each rule is its own ini section. Show=0 makes the list name end in "hide" instead of
    // "show", and Checked gives the starting tick.
    write("vdxAnalyzer.ini",
          {"[IPDst 10.0.0.* show]", "Value=10.0.0.*", "Type=2", "Color=$0000C0", "Checked=1",
           "[PortDst 443 hide]", "Value=443", "Type=3", "Color=$008000", "Checked=0", "Show=0"});
    MainWindow& w = window();
    auto* windowList = w.rulesWindow()->findChild<QListWidget*>(QStringLiteral("lbRules"));
    ASSERT_EQ(windowList->count(), 2);
    open(OptionsDialog::Page::Rules);
    auto* dialogList = child<QListWidget>("clbColor");
    ASSERT_EQ(dialogList->count(), 2);
    EXPECT_EQ(dialogList->currentRow(), 0) << "the first rule is selected on showing";
    EXPECT_EQ(child<QLineEdit>("eValue")->text(), QStringLiteral("10.0.0.*"));
    EXPECT_TRUE(child<QRadioButton>("rgType2")->isChecked());

    // A tick changed in either list shows in the other and in the workspace rule, without any
    // closing or storing.
    dialogList->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(windowList->item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(ruleTicked(ws().rules.list()[1]));
    windowList->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(dialogList->item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(ruleTicked(ws().rules.list()[0]));

    // A new rule shows in both lists, ticked; the same kind and value again asks before replacing.
    typeInto("eValue", QStringLiteral("udp"));
    child<QRadioButton>("rgType4")->click();
    QTest::mouseClick(child<QPushButton>("sbAdd"), Qt::LeftButton);
    ASSERT_EQ(windowList->count(), 3);
    EXPECT_EQ(windowList->item(2)->text(), QStringLiteral("Proto udp show"));
    EXPECT_EQ(windowList->item(2)->checkState(), Qt::Checked);
    // With show turned off, the same kind and value is added again. The queued yes lets it replace
    // the existing rule in place at row 2, which changes its name to "hide", instead of adding a
    // fourth rule.
    child<QCheckBox>("cbShow")->click();
    prompts.answers = {true};
    QTest::mouseClick(child<QPushButton>("sbAdd"), Qt::LeftButton);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked.front(),
              QStringLiteral("Внимание!: Название \"Proto udp\" уже существует!\r\nОбновить?"));
    EXPECT_EQ(dialogList->item(2)->text(), QStringLiteral("Proto udp hide"));

    // Deleting the first rule in the dialog removes it from the rules window too, and the
    // remaining rule moves up.
    dialogList->setCurrentRow(0);
    QTest::mouseClick(child<QPushButton>("sbDel"), Qt::LeftButton);
    EXPECT_EQ(windowList->count(), 2);
    EXPECT_EQ(windowList->item(0)->text(), QStringLiteral("PortDst 443 hide"));

    // The ini written on closing holds the new rule under its new name and no longer the deleted
    // one.
    closeDialog();
    const std::string ini = read("vdxAnalyzer.ini");
    EXPECT_NE(ini.find("[Proto udp hide]"), std::string::npos);
    EXPECT_EQ(ini.find("[IPDst 10.0.0.* show]"), std::string::npos);
}

// ---- filter sets -------------------------------------------------------------------------------

TEST_F(OptionsTest, AFilterSetAddedInTheDialogIsAnalysedNext) {
    // Two records on the day, so the count of 2 proves the new set was used for the analysis.
    write("pack20040105.txt", {"--- Time: 2004-01-05 12:34:56", " TCP 192.168.0.2 1025 10.0.0.1 80 10 20",
                               " TCP 192.168.0.3 1025 10.0.0.1 80 10 20", ""});
    MainWindow& w = window();
    open(OptionsDialog::Page::Vardex);
    QTest::mouseClick(child<QToolButton>("vardexNavigatorAdd"), Qt::LeftButton);
    // Nothing is stored before closing; the set gets ID 1 as the first set in an empty table.
    typeInto("dbeName", QStringLiteral("Офис"));
    prompts.folder = QString::fromStdString(m_dir.string());
    // The folder button asks through the prompts and writes the chosen folder into the path edit.
    QTest::mouseClick(child<QToolButton>("deLocPath"), Qt::LeftButton);
    EXPECT_EQ(prompts.asked.back(), QStringLiteral("Выберите папку с Log-файлами Vardex"));
    EXPECT_EQ(child<QLineEdit>("dbePath")->text(), prompts.folder);
    typeInto("dbeMask", QStringLiteral("pack%Y%m%d.txt"));
    // The group's hint follows the mask as it is typed, without "Пример: ".
    EXPECT_EQ(child<QGroupBox>("gbPP")->toolTip(),
              prompts.folder + "/" + QDate::currentDate().toString(QStringLiteral("'pack'yyyyMMdd'.txt'")));
    closeDialog();
    ASSERT_TRUE(prompts.told.isEmpty()) << prompts.told.join('\n').toStdString();

    ASSERT_EQ(ws().mFilter.storedRows(), 1u);
    EXPECT_EQ(ws().mFilter.asText(FilterField::Name), "Офис");
    EXPECT_EQ(ws().mFilter.asInt(FilterField::ID), 1);
    w.setPeriod(encodeDate(2004, 1, 5), encodeDate(2004, 1, 5));
    QTest::mouseClick(child<QPushButton>("sbAnaliz"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>("recordCount")->text(), QStringLiteral("2"));
    EXPECT_TRUE(w.close());
    // The mask was typed with single percent signs, but the saved table holds them doubled.
    EXPECT_NE(read("data/filters.cs").find("pack%%Y%%m%%d.txt"), std::string::npos);
}

TEST_F(OptionsTest, TheImportAddsEnabledFiltersAndTheLocalRange) {
    // The template holds the folder in front of the file codes. The second filter has
    // PackLogEnable 0 and must not be imported.
    write("service.vdf",
          {"<?xml version=\"1.0\"?>", "<Config>", "<LAT>192.168.0.0,192.168.0.255</LAT>",
           "<Filter><Name>Inet</Name><PackLogEnable>1</PackLogEnable>"
           "<PackLogFilenameTemplate>D:\\Logs\\%Y\\pack%m%d.log</PackLogFilenameTemplate></Filter>",
           "<Filter><Name>Off</Name><PackLogEnable>0</PackLogEnable></Filter>", "</Config>"});
    window();
    open(OptionsDialog::Page::Vardex);
    prompts.file = QString::fromStdString((m_dir / "service.vdf").string());
    QTest::mouseClick(child<QPushButton>("sbFImp"), Qt::LeftButton);
    // With no configuration lookup set, the file chooser is the only prompt, and no question comes
    // first.
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("Список файлов")});
    EXPECT_TRUE(prompts.told.isEmpty());
    ASSERT_EQ(ws().mFilter.storedRows(), 1u);
    // "D:\Logs\%Y\pack%m%d.log" splits so that the path ends before the folder that holds the
    // first % code, and the rest becomes the mask.
    EXPECT_EQ(ws().mFilter.asText(FilterField::Path), "D:\\Logs");
    EXPECT_EQ(ws().mFilter.asText(FilterField::Mask), "%Y\\pack%m%d.log");
    EXPECT_EQ(child<QLineEdit>("dbeName")->text(), QStringLiteral("Inet"));
    EXPECT_EQ(settings().LAT, "192.168.0.*");
    EXPECT_EQ(child<QLineEdit>("eLocal")->text(), QStringLiteral("192.168.0.*"));

    // A configuration the service's registry names is offered first; a file that cannot be
    // opened is reported and adds nothing.
    const QString missing = QString::fromStdString((m_dir / "gone.vdf").string());
    // The lookup names a file that does not exist. The empty script answers yes to the offer, so
    // opening is attempted and fails.
    dialog().setConfigurationLookup([missing] { return std::optional<std::string>(missing.toStdString()); });
    prompts.asked.clear();
    QTest::mouseClick(child<QPushButton>("sbFImp"), Qt::LeftButton);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked.front(), QStringLiteral("Информация!: Найден файл конфигурации Vardex!\r") +
                                         missing + QStringLiteral("\rИмпортировать данные?"));
    // The failure is reported once, and the one set imported earlier is all the table holds.
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told.front(), QStringLiteral("Ошибка!: Немогу открыть файл конфигурации Vardex. (2)"));
    EXPECT_EQ(ws().mFilter.storedRows(), 1u);
}

// ---- prices --------------------------------------------------------------------------------------

class PriceGrid : public OptionsTest {
protected:
    // Two filter sets, 1 and 2, and the price grid on the page "Цены".
    void SetUp() override {
        // The window is built here, before the sets are added, because the sets go into its
        // workspace.
        OptionsTest::SetUp();
        window();
        addFilterSet("one", "a%d.txt", "/logs/one", 1, 0, "р.");
        addFilterSet("two", "b%d.txt", "/logs/two", 2, 1, "$");
        // moveFirst makes set "one" current, so the grid starts on set 1's periods.
        ws().mFilter.moveFirst();
        open(OptionsDialog::Page::Prices);
    }
    void addPeriod(int id, DateTime begin, DateTime end, double price) {
        // Cells in field order: the set's ID, the begin, the end and the price. A time of 0 is
        // midnight.
        ws().mPrice.appendRow({Cell::integer(id), Cell::real(begin), Cell::real(end), Cell::real(price)});
    }
    void chooseSet(int row) {
        QTableView* g = grid("pricesFilterGrid");
        // Making a row current in the set grid switches the current filter set, which then narrows
        // the price grid.
        g->selectionModel()->setCurrentIndex(g->model()->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The colour of the first period cell; the coverage check colours the grid through it.
    QColor periodColour() const { return cellColour("dbgPrice", 0, 0); }
};

struct CoverageCase {
    const char* what;
    // An end of 0 means the period runs to the end of the day.
    std::vector<std::pair<int, int>> periods; // begin and end in minutes
    bool covered;
};

TEST_F(PriceGrid, TheGridIsGreenWhenThePeriodsCoverTheDayAndRedOtherwise) {
    // A trace of "an early last end": 00:00–08:00, then 08:00–23:00 (1380 minutes), leaves the
    // last hour uncovered, so red.
    const CoverageCase cases[] = {
        {"night and day", {{0, 480}, {480, 0}}, true},
        {"one period for the whole day", {{0, 0}}, true},
        {"a gap", {{0, 480}, {540, 0}}, false},
        {"a late first begin", {{60, 0}}, false},
        {"an early last end", {{0, 480}, {480, 1380}}, false},
    };
    for (const CoverageCase& c : cases) {
        // The table is emptied per case, so only this case's periods count.
        ws().mPrice.clearRows();
        for (const auto& [b, e] : c.periods)
            addPeriod(1, encodeTime(b / 60, b % 60, 0), encodeTime(e / 60, e % 60, 0), 1.0);
        // Storing the filter set runs the check.
        ws().mFilter.editRow();
        ws().mFilter.postRow();
        EXPECT_EQ(periodColour(), c.covered ? QColor(Qt::darkGreen) : QColor(Qt::red)) << c.what;
    }
}

TEST_F(PriceGrid, SwitchingTheSetNarrowsTheGridAndShowsItsCurrencyAndExamples) {
    // Set 1 gets two periods that cover the day; set 2 gets a single whole-day period.
    addPeriod(1, 0, encodeTime(8, 0, 0), 0.5);
    addPeriod(1, encodeTime(8, 0, 0), 0, 1.2);
    addPeriod(2, 0, 0, 3);
    // The rows were appended directly, so the view is refreshed before counting.
    ws().mPrice.refreshView();
    EXPECT_EQ(grid("dbgPrice")->model()->rowCount(), 2);
    // The price shows with two decimals, a comma separator and the set's currency, "р." appearing
    // as "р".
    EXPECT_EQ(cell("dbgPrice", 1, 2), QStringLiteral("1,20р"));
    EXPECT_EQ(child<QComboBox>("dbcTraf")->currentIndex(), 0);

    // After the switch the grid shows only set 2's period. The currency and traffic combos follow
    // the set's fields, and the group tooltip builds its example from set 2's path and mask.
    chooseSet(1);
    EXPECT_EQ(ws().mFilter.asText(FilterField::Name), "two");
    ASSERT_EQ(grid("dbgPrice")->model()->rowCount(), 1);
    EXPECT_EQ(cell("dbgPrice", 0, 0), QStringLiteral("00:00"));
    EXPECT_EQ(cell("dbgPrice", 0, 2), QStringLiteral("3,00$"));
    EXPECT_EQ(child<QComboBox>("dbcbCurr")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>("dbcTraf")->currentIndex(), 1);
    EXPECT_TRUE(child<QGroupBox>("gbPP")->toolTip().startsWith(QStringLiteral("Пример: /logs/two/b")));
}

TEST_F(PriceGrid, TypedTimesSnapToTenMinutesAndNewPeriodsJoinTheCurrentSet) {
    chooseSet(1);
    // The new row joins the current set 2 without the test filling in its ID.
    QTest::mouseClick(child<QToolButton>("priceNavigatorAdd"), Qt::LeftButton);
    ASSERT_EQ(grid("dbgPrice")->model()->rowCount(), 1);
    // Typed times are cut down to ten minutes: 14:59 becomes 14:50, not 15:00.
    EXPECT_TRUE(type("dbgPrice", 0, 0, QStringLiteral("14:59")));
    EXPECT_EQ(cell("dbgPrice", 0, 0), QStringLiteral("14:50"));
    // Text that is not a time is refused with one message, while an empty end is accepted.
    EXPECT_FALSE(type("dbgPrice", 0, 1, QStringLiteral("noon")));
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_TRUE(type("dbgPrice", 0, 1, QStringLiteral("")));
    // The price is typed with a comma as decimal separator and stored as 1.5.
    EXPECT_TRUE(type("dbgPrice", 0, 2, QStringLiteral("1,5")));
    QTest::mouseClick(child<QToolButton>("priceNavigatorStore"), Qt::LeftButton);
    ASSERT_EQ(ws().mPrice.storedRows(), 1u);
    EXPECT_EQ(ws().mPrice.intAt(0, PriceField::IDFilter), 2);
    EXPECT_EQ(ws().mPrice.displayText(0, PriceField::BPer), "14:50");
    EXPECT_DOUBLE_EQ(ws().mPrice.realAt(0, PriceField::Price), 1.5);
    EXPECT_EQ(cell("dbgPrice", 0, 2, Qt::EditRole), QStringLiteral("1,50"));
}

TEST_F(PriceGrid, OnlyTheOwnCurrencyIsTypedAndItBecomesTheUsersCurrency) {
    auto* list = child<QComboBox>("dbcbCurr");
    auto* own = child<QLineEdit>("eCurr");
    EXPECT_FALSE(own->isEnabled());
    list->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's choice
    // would.
    emit list->activated(3);
    // Index 3 is the only entry that opens the own-currency edit.
    EXPECT_TRUE(own->isEnabled());
    // Storing the set writes the typed text both to the set and to the user's currency.
    typeInto("eCurr", QStringLiteral("грн"));
    QTest::mouseClick(child<QToolButton>("pricesFilterNavigatorStore"), Qt::LeftButton);
    EXPECT_EQ(ws().mFilter.asText(FilterField::Curr), "грн");
    EXPECT_EQ(settings().UserCurrency, "грн");

    // Index 2 closes the edit and puts "€" in it. The set stores that sign, while the user's
    // currency keeps "грн" to be offered again.
    list->setCurrentIndex(2);
    emit list->activated(2);
    EXPECT_FALSE(own->isEnabled());
    EXPECT_EQ(own->text(), QStringLiteral("€"));
    QTest::mouseClick(child<QToolButton>("pricesFilterNavigatorStore"), Qt::LeftButton);
    EXPECT_EQ(ws().mFilter.asText(FilterField::Curr), "€");
    EXPECT_EQ(settings().UserCurrency, "грн") << "the own currency stays on offer";
}

// ---- host names and the scanner ------------------------------------------------------------------

TEST_F(OptionsTest, HostNamesTypedLearnedAndHidden) {
    window();
    ws().mResolv.appendRow({Cell::integer(0x5DB8D822), Cell::text("www.example.org"), Cell::boolean(true)});
    open(OptionsDialog::Page::Hosts);
    ASSERT_EQ(grid("dbgHosts")->model()->rowCount(), 1);
    // Learned rows are drawn in navy (0x000080).
    EXPECT_EQ(cellColour("dbgHosts", 0, 0), QColor(0x00, 0x00, 0x80)) << "learned names in the sent colour";

    QTest::mouseClick(child<QToolButton>("hostsNavigatorAdd"), Qt::LeftButton);
    type("dbgHosts", 1, 0, QStringLiteral("printer"));
    type("dbgHosts", 1, 1, QStringLiteral("192.168.1.5"));
    QTest::mouseClick(child<QToolButton>("hostsNavigatorStore"), Qt::LeftButton);
    ASSERT_EQ(ws().mResolv.storedRows(), 2u);
    EXPECT_EQ(ws().hostNames.addressText(0xC0A80105), "printer");
    // An octet above 255 is refused by the model.
    EXPECT_FALSE(type("dbgHosts", 0, 1, QStringLiteral("300.1.1.1")));

    // The click turns the learned names off. Their rows leave the grid at once, and the address
    // shows as dotted text again, while the typed name still applies.
    child<QCheckBox>("cbHttp")->click();
    EXPECT_EQ(grid("dbgHosts")->model()->rowCount(), 1) << "learned names hidden at once";
    EXPECT_EQ(ws().hostNames.addressText(0x5DB8D822), "93.184.216.34");
    // Resolv 0 stops the names being used at all, so even the typed "printer" gives way to its
    // address.
    child<QRadioButton>("rgResolv0")->click();
    EXPECT_EQ(ws().hostNames.addressText(0xC0A80105), "192.168.1.5");
    EXPECT_EQ(settings().Resolv, 0);
}

class ScannerPage : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        window();
        // The service is injected before the page opens, so every scan looks up through it.
        dialog().setNameService(&service);
        ws().mResolv.appendRow({Cell::integer(0x0A000003), Cell::text("by-hand"), Cell::boolean(false)});
        open(OptionsDialog::Page::Hosts);
        button = child<QPushButton>("sbNetScan");
    }
    void scan(const QString& mask) {
        // setText skips the typing reactions, and the scan reads the mask when the button is
        // pressed.
        child<QLineEdit>("eScanIP")->setText(mask);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // Only visible rows are listed, in the table's order, as "address name".
        for (RowId r : ws().mResolv.visibleRows())
            out.push_back(formatAddress(ws().mResolv.intAt(r, ResolvField::IP)) + " " +
                          std::string(ws().mResolv.textAt(r, ResolvField::HostName)));
        return out;
    }

    TableNameService service;
    QPushButton* button = nullptr;
};

TEST_F(ScannerPage, LooksUpTheRangeInOrderAndKeepsHandMadeNames) {
    EXPECT_EQ(button->text(), QStringLiteral("Сканер"));
    service.names = {{"10.0.0.2", "two"}, {"10.0.0.3", "dns-three"}, {"10.0.1.1", "four"}};
    // "10.0.0-1.1-3" spans the third octet from 0 to 1 and the fourth from 1 to 3, which gives six
    // addresses, with the last octet changing fastest.
    scan(QStringLiteral("10.0.0-1.1-3"));
    EXPECT_EQ(service.asked, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.1.1",
                                                       "10.0.1.2", "10.0.1.3"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"10.0.0.2 two", "10.0.0.3 by-hand", "10.0.1.1 four"}));
    // After a scan the label reads "Сканер!", where it read "Сканер" before. The progress bar and
    // the status text are reset.
    EXPECT_EQ(button->text(), QStringLiteral("Сканер!"));
    EXPECT_EQ(child<QProgressBar>("scanProgress")->value(), 0);
    EXPECT_EQ(child<QLabel>("statusText")->text(), QString());
    EXPECT_EQ(grid("dbgHosts")->model()->rowCount(), 3) << "scanned rows show at once";
}

TEST_F(ScannerPage, StopLetsTheLookupInProgressFinishAndAddsNothingAfterIt) {
    service.names = {{"10.0.0.1", "one"}, {"10.0.0.2", "two"}};
    service.holdOn = "10.0.0.2";
    service.stopButton = button;
    // Only a press made while the label reads "Сканер!" counts. The scan's own starting press,
    // made under "Сканер", does not set the flag.
    QObject::connect(button, &QPushButton::clicked, [this] {
        if (button->text() == QStringLiteral("Сканер!")) service.stopTaken = true;
    });
    // 200 addresses are in range, but the stop during the second lookup ends the scan there.
    scan(QStringLiteral("10.0.0.1-200"));
    EXPECT_TRUE(service.stopTaken) << "the press was taken while the lookup ran";
    EXPECT_EQ(service.asked, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    // That second lookup still returns "two", but no row is added for it; the earlier name and the
    // hand-made row remain.
    EXPECT_EQ(names(), (std::vector<std::string>{"10.0.0.1 one", "10.0.0.3 by-hand"}));
    EXPECT_EQ(button->text(), QStringLiteral("Сканер!"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(child<QLabel>("statusText")->text(), QString());
}

TEST_F(ScannerPage, ABadBoundIsReportedAndAnEmptyMaskDoesNothing) {
    // The mask is quoted in full in the message, and no lookup is made.
    scan(QStringLiteral("10.x-5.0.1"));
    EXPECT_EQ(prompts.told, QStringList{QStringLiteral("Ошибка!: Неверный IP адрес 10.x-5.0.1")});
    // A blank mask starts nothing. The label keeps the "Сканер!" it took on the rejected scan, and
    // the service is never asked.
    scan(QStringLiteral(" "));
    EXPECT_EQ(button->text(), QStringLiteral("Сканер!")) << "untouched since the last scan";
    EXPECT_TRUE(service.asked.empty());
}

// ---- chart looks and FTP -------------------------------------------------------------------------

TEST_F(OptionsTest, TheChartFontChangesBeforeTheDialogCloses) {
    MainWindow& w = window();
    open(OptionsDialog::Page::Chart);
    auto* size = child<QSpinBox>("seTrendFontH");
    // The size range is 5 to 12.
    EXPECT_EQ(size->minimum(), 5);
    EXPECT_EQ(size->maximum(), 12);
    // A setting of 11 shows on the chart as a 14-pixel font while the dialog is still open.
    size->setValue(11);
    TrendChart* chart = w.findChild<ChartPanel*>()->trend();
    EXPECT_EQ(chart->chartFont().pixelSize(), 14);
    EXPECT_EQ(settings().GrafFontSize, 11);
}

TEST_F(OptionsTest, FtpAccessAndTheRemoteFolderOfASet) {
    // The stored password text is loaded as it stands and shown masked, so the edit holds exactly
    // that text.
    write("vdxAnalyzer.ini", {"[Main]", "FTPPass=0c5f43", "FTPPort=2121"});
    window();
    addFilterSet("one", "", "", 1, 0, "");
    ws().mFilter.moveFirst();
    open(OptionsDialog::Page::Ftp);
    EXPECT_EQ(child<QLineEdit>("ePort")->text(), QStringLiteral("2121"));
    EXPECT_EQ(child<QLineEdit>("ePass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("ePass")->text(), QStringLiteral("0c5f43")) << "the stored text, masked";
    typeInto("eHost", QStringLiteral("ftp.example.net"));
    typeInto("eUser", QStringLiteral("meter"));
    typeInto("ePass", QStringLiteral("secret"));
    // The port edit takes any text; the store keeps "abc" unchanged in the settings and in the
    // ini.
    typeInto("ePort", QStringLiteral("abc"));
    typeInto("dberPath", QStringLiteral("/logs/one"));
    // The navigator's store puts the host, user and port into the settings and the remote path
    // into the current set, before the dialog closes.
    QTest::mouseClick(child<QToolButton>("ftpNavigatorStore"), Qt::LeftButton);
    EXPECT_EQ(settings().FTPHost, "ftp.example.net");
    EXPECT_EQ(settings().FTPUser, "meter");
    EXPECT_EQ(settings().FTPPort, "abc") << "as typed";
    EXPECT_EQ(ws().mFilter.asText(FilterField::rPath), "/logs/one");
    closeDialog();
    const std::string ini = read("vdxAnalyzer.ini");
    // The ini holds the password only in the form scramblePassword gives for "secret", not the
    // typed text.
    EXPECT_NE(ini.find("FTPPass=" + scramblePassword("secret")), std::string::npos);
    EXPECT_NE(ini.find("FTPPort=abc"), std::string::npos);
}

} // namespace
