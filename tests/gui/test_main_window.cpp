/*
 * Drives the main window end to end over files in a scratch folder: meter logs, the stored filter
 * set table filters.cs in the data folder, and the settings file. The fixture writes CR LF files
 * and a filter set whose path is the folder itself; tests click buttons by object name and read
 * labels, grid models and the files left after close. Modal boxes block the click or close that
 * shows them, so a zero-delay timer or a polling timer answers them from inside the box's loop.
 * Help and regional tests extend the fixture, changing the current folder or LC_ALL and restoring
 * them in TearDown; the regional test also runs vdxreport and compares.
 */
#include "help_window.h"
#include "hints.h"
#include "main_window.h"
#include "named_child.h"

#include "config/app_paths.h"
#include "present/regional.h"
#include "support/file_bytes.h"
#include "tables/schemas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace vdx;
using vdx::test::readFileBytes;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named by process id, so every test in the run uses the same one; removing
        // it in TearDown keeps one test's files from reaching the next.
        m_dir = fs::temp_directory_path() / ("vdx_gui_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void writeLog(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream out(m_dir / name, std::ios::binary);
        for (const auto& l : lines)
            out << l << "\r\n";
    }

    // The data folder and settings file for the window; the data folder exists only once
    // writeFilterSet has made it.
    AppPaths paths() const { return {(m_dir / "data").string(), (m_dir / "vdxAnalyzer.ini").string()}; }

    // One stored filter set over the logs of the scratch folder (headers "Название", "Mask",
    // "Локальный путь", "ID" in Windows-1251).
    void writeFilterSet() {
        // The stream creates no folders, so the data folder must exist first.
        fs::create_directories(m_dir / "data");
        writeLog("data/filters.cs",
                 {"\"\xcd\xe0\xe7\xe2\xe0\xed\xe8\xe5\",\"Mask\",\"\xcb\xee\xea\xe0\xeb\xfc\xed\xfb\xe9 "
                  "\xef\xf3\xf2\xfc\",\"ID\",",
                  "\"logs\",\"pack%%Y%%m%%d.txt\",\"" + m_dir.string() + "\",\"7\","});
    }

    template <typename T> T* child(MainWindow& w, const char* name) { return test::namedChild<T>(w, name); }

    fs::path m_dir;
};

TEST_F(MainWindowTest, AnalysisFillsGridsTotalsAndStatus) {
    writeLog("pack20040105.txt",
             {"--- Time: 2004-01-05 12:34:56", " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000",
              " UDP 192.168.0.2 (0A1B2C3D4E5F) client 10.0.0.53 53 64 128 16", ""});
    writeLog("pack20040106.txt",
             {"--- Time: 2004-01-06 08:00:00", " TCP 192.168.0.3 1026 10.0.0.1 443 10 20", ""});
    writeFilterSet();
    MainWindow w(paths());
    w.setPeriod(encodeDate(2004, 1, 5), encodeDate(2004, 1, 7));
    w.show();

    QTest::mouseClick(child<QPushButton>(w, "sbAnaliz"), Qt::LeftButton);

    EXPECT_EQ(child<QLabel>(w, "statusText")->text().toStdString(),
              "Анализ завершен! Не найдено log-файлов - 1");
    EXPECT_EQ(child<QLabel>(w, "recordCount")->text().toStdString(), "3");
    EXPECT_EQ(child<QLabel>(w, "lIPSrc")->text().toStdString(), "2");
    EXPECT_EQ(child<QLabel>(w, "lIPDst")->text().toStdString(), "2");
    EXPECT_EQ(child<QTableView>(w, "dbgSRC")->model()->rowCount(), 2);
    EXPECT_EQ(child<QTableView>(w, "dbgDST")->model()->rowCount(), 2);
    auto* log = child<QTableView>(w, "dbgLog");
    EXPECT_EQ(log->model()->rowCount(), 3);
    EXPECT_FALSE(log->isColumnHidden(2)) << "MAC columns show when the logs carry them";
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" - [c 05 Jan 04 по 07 Jan 04]")));

    // Clearing empties the grids, puts "нет" in the counts and drops the period from the caption.
    QTest::mouseClick(child<QPushButton>(w, "sbClear"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(w, "statusText")->text().toStdString(), "Очистка завершена!");
    EXPECT_EQ(log->model()->rowCount(), 0);
    EXPECT_EQ(child<QLabel>(w, "lIPSrc")->text().toStdString(), "нет");
    EXPECT_FALSE(w.windowTitle().contains(QStringLiteral(" - [")));
}

// The window lives in a block so it is gone before the files are read.
TEST_F(MainWindowTest, ExitSavesStoredSetsButNotAFileChosenByHand) {
    writeFilterSet();
    writeLog("single.log", {"--- Time: 2004-01-05 12:34:56", " TCP 1.2.3.4 80 5.6.7.8 81 1 2", ""});
    {
        MainWindow w(paths());
        w.show();
        EXPECT_EQ(child<QTableView>(w, "dbgFilter")->model()->rowCount(), 1);
        // A file chosen by hand becomes a second set; analysis reads it whole, regardless of the
        // period.
        w.addSingleFileSet((m_dir / "single.log").string());
        EXPECT_EQ(child<QTableView>(w, "dbgFilter")->model()->rowCount(), 2);
        QTest::mouseClick(child<QPushButton>(w, "sbAnaliz"), Qt::LeftButton);
        EXPECT_EQ(child<QLabel>(w, "recordCount")->text().toStdString(), "1")
            << "the chosen file is read whole";
        // On close the stored set is saved, a backup filters.~cs is made, the chosen file is not
        // saved, and the settings get the geometry.
        EXPECT_TRUE(w.close());
    }
    const std::string saved = readFileBytes(m_dir / "data" / "filters.cs");
    EXPECT_NE(saved.find("\"logs\""), std::string::npos);
    EXPECT_EQ(saved.find("single.log"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_dir / "data" / "filters.~cs"));
    EXPECT_TRUE(fs::exists(m_dir / "vdxAnalyzer.ini")) << "the window geometry is stored";
}

// The window changed no set, so close leaves filters.cs byte for byte as the other program wrote
// it; the settings gain the geometry yet keep the section added on disk meanwhile.
TEST_F(MainWindowTest, ExitKeepsWhatAnotherProgramAddedWhileTheWindowWasOpen) {
    writeFilterSet();
    writeLog("vdxAnalyzer.ini", {"[Main]", "SavePoz=1"});
    MainWindow w(paths());
    w.show();
    // Meanwhile another program adds a filter set, and a hand adds a section to the settings.
    const std::string added = readFileBytes(m_dir / "data" / "filters.cs") + "\"added\",,,\"8\",\r\n";
    {
        // Each temporary stream writes and closes at the end of its statement, before the window
        // closes.
        std::ofstream(m_dir / "data" / "filters.cs", std::ios::binary) << added;
        std::ofstream(m_dir / "vdxAnalyzer.ini", std::ios::binary | std::ios::app)
            << "[ByHand]\r\nkey=kept\r\n";
    }
    EXPECT_TRUE(w.close());
    EXPECT_EQ(readFileBytes(m_dir / "data" / "filters.cs"), added) << "the window changed no filter set";
    const std::string ini = readFileBytes(m_dir / "vdxAnalyzer.ini");
    EXPECT_NE(ini.find("[ByHand]\r\nkey=kept\r\n"), std::string::npos);
    EXPECT_NE(ini.find("SaveWidth="), std::string::npos) << "the geometry is still stored";
}

// The window's table and the file on disk both changed; close asks before writing. No leaves the
// other program's file; Yes writes the window's set, dropping the other row. writeFilterSet
// restores the file on each pass.
TEST_F(MainWindowTest, ExitAsksBeforeReplacingAFileChangedHereAndElsewhere) {
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        writeFilterSet();
        MainWindow w(paths());
        w.show();
        RecordTable& sets = w.workspace().mFilter;
        // Inserting, setting and posting a row through the workspace table marks the sets as
        // changed here.
        sets.insertRow();
        sets.setField(FilterField::Name, Cell::text("ours"));
        sets.postRow();
        const std::string theirs = readFileBytes(m_dir / "data" / "filters.cs") + "\"theirs\",,,\"9\",\r\n";
        std::ofstream(m_dir / "data" / "filters.cs", std::ios::binary) << theirs;

        QString question;
        // The timer fires in the question box's own loop, answers it and keeps its text.
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                    question = box->text();
                    box->button(answer)->click();
                }
        });
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(question.contains(QStringLiteral("изменен другой программой"))) << question.toStdString();
        const std::string saved = readFileBytes(m_dir / "data" / "filters.cs");
        if (answer == QMessageBox::Yes) {
            EXPECT_NE(saved.find("ours"), std::string::npos);
            EXPECT_EQ(saved.find("theirs"), std::string::npos);
        } else {
            EXPECT_EQ(saved, theirs);
        }
    }
}

TEST_F(MainWindowTest, AFileReadInPartIsKeptAsReadBeforeTheExitSavesOverItAndTheStartSaysWhere) {
    writeFilterSet();
    // The last row's ID does not convert: the file is read up to it.
    const fs::path file = m_dir / "data" / "filters.cs";
    // The ID "x" does not convert, so the file is read only up to that row.
    const std::string asRead = readFileBytes(file) + "\"broken\",,,\"x\",\r\n";
    std::ofstream(file, std::ios::binary) << asRead;

    QString message;
    // The polling starts before the window is built because the box naming the copy appears while
    // it starts.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            message = box->text();
            box->done(0);
        }
    });
    poll.start(0);
    MainWindow w(paths());
    w.show();
    // Spins events until the box has been caught.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }));
    const fs::path copy = m_dir / "data" / "filters.~cs1";
    EXPECT_TRUE(message.contains(QString::fromStdString("\"" + copy.string() + "\"")))
        << message.toStdString();
    EXPECT_EQ(readFileBytes(copy), asRead);

    // Close saves the sets as read over the original, without the broken row, and leaves the copy
    // alone.
    EXPECT_TRUE(w.close());
    const std::string saved = readFileBytes(file);
    EXPECT_NE(saved.find("\"logs\""), std::string::npos);
    EXPECT_EQ(saved.find("broken"), std::string::npos);
    EXPECT_EQ(readFileBytes(copy), asRead) << "the copy is left as it was";
}

// 1 June 2003 to 1 June 2004 is over a year, so analysis is refused with a box and the record
// count keeps "нет". The window need not be shown for the box to be modal.
TEST_F(MainWindowTest, PeriodLongerThanAYearIsRefusedWithoutTouchingResults) {
    MainWindow w(paths());
    w.setPeriod(encodeDate(2003, 6, 1), encodeDate(2004, 6, 1));
    bool boxShown = false;
    // The refusal is a modal box: close it as soon as it appears.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QMessageBox") && top->isVisible()) {
                boxShown = true;
                top->close();
            }
    });
    QTest::mouseClick(child<QPushButton>(w, "sbAnaliz"), Qt::LeftButton);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(child<QLabel>(w, "recordCount")->text().toStdString(), "нет");
}

} // namespace

namespace {

// The hand-chosen set becomes current; Up and Down in the grid move the workspace table's current
// row with it.
TEST_F(MainWindowTest, FilterSetFollowsTheGridByMouseAndKeyboard) {
    writeFilterSet();
    writeLog("single.log", {"--- Time: 2004-01-05 12:34:56", " TCP 1.2.3.4 80 5.6.7.8 81 1 2", ""});
    MainWindow w(paths());
    w.show();
    w.addSingleFileSet((m_dir / "single.log").string());
    RecordTable& sets = w.workspace().mFilter;
    EXPECT_EQ(sets.asText(FilterField::Name), (m_dir / "single.log").string());

    auto* grid = child<QTableView>(w, "dbgFilter");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(sets.asText(FilterField::Name), "logs");
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(sets.asText(FilterField::Name), (m_dir / "single.log").string());
}

} // namespace

namespace {

// With no settings file the window is 802 by 600, the caption ends in the four-part version, and
// hints and values are off.
TEST_F(MainWindowTest, WithoutSettingsTheWindowIs802By600WithHintsAndValuesOff) {
    MainWindow w(paths());
    EXPECT_EQ(w.size(), QSize(802, 600));
    EXPECT_EQ(w.windowTitle(),
              QStringLiteral("Vardex Анализатор трафика. Версия ") + QStringLiteral(VDX_VERSION));
    EXPECT_EQ(QString::fromLatin1(VDX_VERSION).split(QLatin1Char('.')).size(), 4);
    EXPECT_FALSE(w.hints().enabled());
    EXPECT_FALSE(child<QCheckBox>(w, "cbValues")->isChecked());
}

// The stored keys set the size and switch hints and values on.
TEST_F(MainWindowTest, StoredSettingsSwitchHintsAndValuesOn) {
    writeLog("vdxAnalyzer.ini",
             {"[Main]", "ShowHints=1", "GrafShowValue=1", "SaveWidth=900", "SaveHeight=640"});
    MainWindow w(paths());
    EXPECT_EQ(w.size(), QSize(900, 640));
    EXPECT_TRUE(w.hints().enabled());
    EXPECT_TRUE(child<QCheckBox>(w, "cbValues")->isChecked());
}

// "x" marks the panel as not refreshed; clicks on the first and last pixel columns leave it, a
// click in the middle replaces it.
TEST_F(MainWindowTest, OnlyAClickStrictlyInsideTheMemoryPanelRefreshesIt) {
    MainWindow w(paths());
    w.show();
    auto* panel = child<QLabel>(w, "memory");
    const int middle = panel->height() / 2;
    panel->setText(QStringLiteral("x"));
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(0, middle));
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 1, middle));
    EXPECT_EQ(panel->text(), QStringLiteral("x"));
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, middle));
    EXPECT_NE(panel->text(), QStringLiteral("x"));
}

} // namespace

// --- help ------------------------------------------------------------------------------------------

namespace {

// The help document the build puts next to the programs, which is where the tests run from.
QString installedHelp() {
    // Beside the test program, where the build installs it.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vdxAnalyzer.html"));
}

class HelpTest : public MainWindowTest {
protected:
    // The current folder becomes the scratch folder, so F1 finds a help document only if the test
    // copies one there; TearDown restores it before the base removes the folder.
    void SetUp() override {
        MainWindowTest::SetUp();
        m_savedCwd = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(m_dir.string())); // no help document here
    }
    void TearDown() override {
        QDir::setCurrent(m_savedCwd);
        MainWindowTest::TearDown();
    }
    // Presses F1 and closes the message box it shows, if any; returns the box's text.
    QString pressF1(MainWindow& w) {
        QString message;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->windowTitle() + QLatin1Char('|') + box->text();
                box->done(0);
            }
        });
        poll.start(0);
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F1);
        return message;
    }
    QString m_savedCwd;
};

// Without the document F1 shows the error box and creates no help window.
TEST_F(HelpTest, WithoutTheDocumentF1SaysSoAndOpensNothing) {
    MainWindow w(paths());
    w.show();
    EXPECT_EQ(pressF1(w), QStringLiteral("Ошибка!|Не найден файл помощи!\nvdxAnalyzer.html"));
    EXPECT_EQ(w.helpWindow(), nullptr);
}

// With the document copied into the current folder F1 opens the help window with no box, at the
// start of the document.
TEST_F(HelpTest, TheHelpWindowOpensOnTheContentsAndGoesBackAndForth) {
    ASSERT_TRUE(QFile::copy(installedHelp(), QString::fromStdString((m_dir / "vdxAnalyzer.html").string())))
        << "the build installs the help next to the programs";
    MainWindow w(paths());
    w.show();
    EXPECT_EQ(pressF1(w), QString());
    HelpWindow* help = w.helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    QTextBrowser* browser = help->browser();
    EXPECT_TRUE(browser->source().fragment().isEmpty()) << "from the beginning";

    // The contents are the document's chapters, each with its sections.
    QTreeWidget* contents = help->contents();
    QStringList chapters;
    for (int i = 0; i < contents->topLevelItemCount(); ++i)
        chapters << contents->topLevelItem(i)->text(0);
    // The contents list the ten chapters in the document's order; the chapter on the window has
    // more than three sections.
    EXPECT_EQ(chapters, (QStringList{"Для чего нужна программа", "Первый анализ по шагам", "Окно программы",
                                     "Как сузить отчёт", "Правила", "Периоды и ползунки времени",
                                     "Наборы фильтров и цены", "Файл настроек и файлы данных",
                                     "Отчёт без окна: vdxreport", "Если что-то не так"}));
    EXPECT_GT(contents->topLevelItem(2)->childCount(), 3) << "the parts of the window";

    QTreeWidgetItem* rules = contents->topLevelItem(4);
    // Emitting itemClicked directly navigates as a click would: rules, then report, which gives
    // back and forward a history to walk.
    contents->itemClicked(rules, 0);
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("rules"));
    QTreeWidgetItem* report = contents->topLevelItem(8);
    contents->itemClicked(report, 0);
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("report"));
    auto* back = help->findChild<QAction*>(QStringLiteral("helpBack"));
    auto* forward = help->findChild<QAction*>(QStringLiteral("helpForward"));
    ASSERT_TRUE(back && forward);
    ASSERT_TRUE(back->isEnabled());
    back->trigger();
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("rules"));
    // Going back also moves the contents' current item to the chapter shown.
    EXPECT_EQ(contents->currentItem(), rules) << "the contents mark where the reader is";
    ASSERT_TRUE(forward->isEnabled());
    forward->trigger();
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("report"));
    help->findChild<QAction*>(QStringLiteral("helpHome"))->trigger();
    EXPECT_TRUE(browser->source().fragment().isEmpty());
}

// Reads the installed document into a QTextDocument, gathers every anchor name as a place and
// every link starting with '#' as a target; there must be at least ten, and each must name a
// place.
TEST(HelpDocument, EveryLinkWithinItLeadsToAPlaceInIt) {
    QFile file(installedHelp());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    QSet<QString> places;
    QStringList links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            for (const QString& name : format.anchorNames())
                places.insert(name);
            if (format.isAnchor() && format.anchorHref().startsWith(QLatin1Char('#')))
                links << format.anchorHref().mid(1);
        }
    EXPECT_GE(links.size(), 10);
    for (const QString& link : links)
        EXPECT_TRUE(places.contains(link)) << link.toStdString();
}

} // namespace

// --- regional conventions ----------------------------------------------------------------------------

namespace {

// Runs vdxreport, which the build puts next to the tests, on one log file under a locale.
QString reportPage(const QString& log, const QString& locale) {
    // Runs vdxreport from beside the tests with LC_ALL set for it alone, HTML output, and a data
    // folder next to the log; it waits up to 60 seconds and returns standard output as UTF-8.
    QProcess report;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    report.setProcessEnvironment(env);
    report.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vdxreport")),
                 {QStringLiteral("--file"), log, QStringLiteral("--format"), QStringLiteral("html"),
                  QStringLiteral("--data"),
                  QDir(QFileInfo(log).path()).filePath(QStringLiteral("report-data"))});
    EXPECT_TRUE(report.waitForFinished(60000));
    return QString::fromUtf8(report.readAllStandardOutput());
}

QString pageValue(const QString& page, const QString& title) {
    // The title is escaped so it is matched literally; the capture is the text of the cell after
    // the title's header cell, up to the next tag, and is empty when there is no match.
    const QRegularExpression cell(QRegularExpression::escape(title) +
                                  QStringLiteral("</th><td[^>]*>([^<]*)<"));
    return cell.match(page).captured(1).trimmed();
}

class RegionalTest : public MainWindowTest {
protected:
    // A null saved value means LC_ALL was unset, so it is unset again rather than set to empty.
    void TearDown() override {
        if (m_saved.isNull())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", m_saved);
        QLocale::setDefault(m_savedLocale);
        setRegional(m_savedRegional);
        MainWindowTest::TearDown();
    }
    // Member initialisers run before the test body, so these hold the state from before any locale
    // change.
    QByteArray m_saved = qgetenv("LC_ALL");
    QLocale m_savedLocale;
    RegionalFormat m_savedRegional = regional();
};

// Under each locale the window's received total, the record's second count, and cost must match
// vdxreport's page, and the date picker must use that locale's December. C, C.UTF-8 and POSIX give
// the Russian forms.
TEST_F(RegionalTest, TheWindowAndVdxreportWriteNumbersAlikeUnderEachLocale) {
    writeFilterSet();
    writeLog("pack.log",
             {"--- Time: 2004-12-05 12:34:56", " TCP 192.168.0.2 1025 10.0.0.1 80 1234567 7654321", ""});
    const QString log = QString::fromStdString((m_dir / "pack.log").string());
    struct Case {
        const char* locale;
        const char* received; // as both print it
        const char* cost;
        const char* month; // the pickers' December
    };
    const Case cases[] = {
        {"C", "7\u00A0654\u00A0321", "0,00", "дек."},
        {"C.UTF-8", "7\u00A0654\u00A0321", "0,00", "дек."},
        {"POSIX", "7\u00A0654\u00A0321", "0,00", "дек."},
        {"ru_RU.UTF-8", "7\u00A0654\u00A0321", "0,00", "дек."},
        {"en_US.UTF-8", "7,654,321", "0.00", "Dec"},
        {"de_DE.UTF-8", "7.654.321", "0,00", "Dez."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // LC_ALL is set before useDisplayLocale so the window built next takes it up.
        qputenv("LC_ALL", c.locale);
        useDisplayLocale();
        MainWindow w(paths());
        w.show();
        w.addSingleFileSet(log.toStdString());
        w.setPeriod(encodeDate(2004, 12, 5), encodeDate(2004, 12, 5));
        QTest::mouseClick(child<QPushButton>(w, "sbAnaliz"), Qt::LeftButton);
        const QString page = reportPage(log, QString::fromLatin1(c.locale));
        EXPECT_EQ(child<QLabel>(w, "lRecv")->text().toStdString(), c.received);
        EXPECT_EQ(pageValue(page, QStringLiteral("Всего принято -")).toStdString(), c.received);
        EXPECT_EQ(child<QLineEdit>(w, "ePrice")->text().toStdString(), c.cost);
        EXPECT_EQ(pageValue(page, QStringLiteral("Всего по отчету:")).toStdString(), c.cost);
        EXPECT_TRUE(child<QDateEdit>(w, "dtpBegin")->text().contains(QString::fromUtf8(c.month)))
            << child<QDateEdit>(w, "dtpBegin")->text().toStdString();
        // Each pass closes its window before the next locale.
        EXPECT_TRUE(w.close());
    }
}

// LC_ALL decides first, then LC_NUMERIC, then LANG; an empty value is skipped, and a plain C,
// C.UTF-8 or POSIX, or nothing at all, gives ru_RU.
TEST(RegionalRule, TheUsersLocaleOrRussianUnderThePlainOne) {
    struct Case {
        const char *lcAll, *lcNumeric, *lang;
        const char* name;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "ru_RU"},
        {"", "", "", "ru_RU"},
        {"C", nullptr, "en_US.UTF-8", "ru_RU"}, // LC_ALL decides
        {"C.UTF-8", nullptr, nullptr, "ru_RU"},
        {"POSIX", nullptr, nullptr, "ru_RU"},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}, // numbers follow LC_NUMERIC
        {nullptr, nullptr, "en_GB.UTF-8", "en_GB.UTF-8"},
        {"", nullptr, "C", "ru_RU"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayLocaleName(c.lcAll, c.lcNumeric, c.lang), c.name)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcNumeric ? c.lcNumeric : "-") << " "
            << (c.lang ? c.lang : "-");

    // The separators come from the locale; the rest is the programs' own whatever the locale.
    const RegionalFormat russian = russianRegional();
    // Only the group and decimal separators come from the locale; programRegional builds the rest
    // the same for all.
    EXPECT_EQ(regionalFor("ru_RU"), programRegional(russian.groupSeparator, russian.decimalSeparator));
    EXPECT_EQ(regionalFor("en_US.UTF-8"), programRegional(",", "."));
    EXPECT_EQ(regionalFor("de_DE.UTF-8"), programRegional(".", ","));
}

} // namespace
