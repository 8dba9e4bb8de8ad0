// vdxshots OUTDIR LOGDIR: pictures of the dialogs, the rules window and the window during a
// download, drawn from the widgets themselves over the demo logs in LOGDIR. scripts/screenshots.sh
// runs it under a virtual X server next to its pictures of the real program.

#include "chart_panel.h"
#include "main_window.h"
#include "options/options_dialog.h"
#include "rules_window.h"

#include "config/app_paths.h"
#include "config/settings.h"
#include "present/regional.h"
#include "support/ftp_test_server.h"
#include "tables/datetime.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vdx;

namespace {

// Set once by main from argv before any picture is taken.
QString g_shotDir;
// The folder of demo logs; filter sets and the FTP server point into it.
std::string g_logs;

QString shotDir() {
    return g_shotDir;
}

// A picture that cannot be taken as planned ends the program with the reason.
void require(bool condition, const char* what) {
    // Exits with 1 so a failed picture is told apart from main's usage error, which returns 2.
    if (condition) return;
    std::fprintf(stderr, "vdxshots: %s\n", what);
    std::exit(1);
}

void save(QWidget& w, const QString& name) {
    // Lets pending layout and paint events run before the widget is grabbed.
    QTest::qWait(150);
    w.grab().save(shotDir() + "/" + name);
}

void mainWindowAfterDemoAnalysis() {
    const std::string& logs = g_logs;
    // The process id in the name keeps two runs at once from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("vdx_shots_" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    {
        // One stored filter set over the demo logs (headers "Название", "Mask", "Локальный путь",
        // "ID", "HostMask", "HostPath" in Windows-1251).
        std::ofstream out(dir / "data" / "filters.cs", std::ios::binary);
        out << "\"\xcd\xe0\xe7\xe2\xe0\xed\xe8\xe5\",\"Mask\",\"\xcb\xee\xea\xe0\xeb\xfc\xed\xfb\xe9 "
               "\xef\xf3\xf2\xfc\",\"ID\",\"HostMask\",\"HostPath\",\r\n"
            << "\"Demo\",\"pack%%Y%%m%%d.txt\",\"" << logs << "\",\"1\",\"http%%Y%%m%%d.txt\",\"" << logs
            << "\",\r\n";
    }
    {
        std::ofstream ini(dir / "vdxAnalyzer.ini", std::ios::binary);
        // Two rules, the first with Show=1 and the second with Show=0, so the rules window
        // pictured later shows one of each.
        ini << "[Main]\r\nShowRulez=0\r\nGrafShowValue=1\r\n"
            << "[IPDst 10.0.0.* show]\r\nValue=10.0.0.*\r\nType=2\r\nColor=$0000C0\r\nChecked=1\r\nShow=1\r\n"
            << "[PortDst 443 hide]\r\nValue=443\r\nType=3\r\nColor=$008000\r\nChecked=1\r\nShow=0\r\n";
    }
    MainWindow w(AppPaths{(dir / "data").string(), (dir / "vdxAnalyzer.ini").string()});
    const DateTime today = localToday();
    // The last seven days, today included.
    w.setPeriod(today - 6, today);
    w.show();
    require(QTest::qWaitForWindowExposed(&w), "the main window did not show");
    w.findChild<QPushButton*>("sbAnaliz")->click();
    // Largest destinations first, as a first click on "Принято" sorts them.
    QHeaderView* header = w.findChild<QTableView*>("dbgDST")->horizontalHeader();
    // Clicks five pixels inside the left edge of column 1's header section, vertically centred.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    save(w, "main-days.png");

    w.findChild<QToolButton*>("sbHttp")->click();
    save(w, "http-grid.png");
    // Back to the traffic view, so later pictures do not show the HTTP grid.
    w.findChild<QToolButton*>("sbTraffic")->click();

    w.findChild<QToolButton*>("sbData")->click();
    save(w, "data-table.png");
    // Back to the graph, so the next analysis is pictured as a chart.
    w.findChild<QToolButton*>("sbGraph")->click();

    // Yesterday alone, the ten-minute view named in the next picture.
    w.setPeriod(today - 1, today - 1);
    w.findChild<QPushButton*>("sbAnaliz")->click();
    save(w, "main-ten-minutes.png");

    w.resize(700, 350);
    save(w, "main-minimum.png");

    w.rulesWindow()->show();
    require(QTest::qWaitForWindowExposed(w.rulesWindow()), "the rules window did not show");
    save(*w.rulesWindow(), "rules-window.png");
    w.rulesWindow()->hide();

    // Dialogs are found by class name among the window's children; mid(5) drops "vdx::", giving
    // copydialog.png and aboutdialog.png.
    for (const char* name : {"vdx::CopyDialog", "vdx::AboutDialog"}) {
        for (QDialog* dialog : w.findChildren<QDialog*>())
            if (QString::fromLatin1(dialog->metaObject()->className()) == QLatin1String(name)) {
                dialog->show();
                require(QTest::qWaitForWindowExposed(dialog), "a dialog did not show");
                save(*dialog, QString::fromLatin1(name).mid(5).toLower() + ".png");
                dialog->hide();
            }
    }
    w.close();
    fs::remove_all(dir);
}

void everyPageOfTheOptionsDialog() {
    // A separate folder from the first picture's, with its own ini.
    const fs::path dir = fs::temp_directory_path() / ("vdx_optshots_" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    {
        std::ofstream ini(dir / "vdxAnalyzer.ini", std::ios::binary);
        ini << "[Main]\r\nShowRulez=0\r\nFTPHost=ftp.example.net\r\nFTPUser=meter\r\nLAT=192.168.1.*\r\n"
            << "[IPDst 10.0.0.* show]\r\nValue=10.0.0.*\r\nType=2\r\nColor=$0000C0\r\nChecked=1\r\nShow=1\r\n"
            << "[PortDst 443 hide]\r\nValue=443\r\nType=3\r\nColor=$008000\r\nChecked=0\r\nShow=0\r\n";
    }
    MainWindow w(AppPaths{(dir / "data").string(), (dir / "vdxAnalyzer.ini").string()});
    w.show();
    require(QTest::qWaitForWindowExposed(&w), "the main window did not show");
    // Two filter sets, the first with a night and a day price; a hand-made and a learned host name.
    Workspace& ws = w.workspace();
    ws.mFilter.appendRow({Cell::text("Office"),
                          Cell::text("pack%Y%m%d.txt"),
                          Cell::text("/var/log/vardex"),
                          {},
                          Cell::text("http%Y%m%d.txt"),
                          Cell::text("/var/log/vardex"),
                          {},
                          Cell::text("/logs/office"),
                          Cell::integer(1),
                          Cell::integer(0),
                          Cell::text("р.")});
    ws.mFilter.appendRow({Cell::text("Branch"),
                          Cell::text("%Y\\pack%m%d.log"),
                          Cell::text("/srv/branch"),
                          {},
                          {},
                          {},
                          {},
                          {},
                          Cell::integer(2),
                          Cell::integer(2),
                          Cell::text("$")});
    // Each price row names set 1, a start, an end and a rate; the two rows split the day at 8:00.
    ws.mPrice.appendRow({Cell::integer(1), Cell::real(0), Cell::real(encodeTime(8, 0, 0)), Cell::real(0.5)});
    ws.mPrice.appendRow({Cell::integer(1), Cell::real(encodeTime(8, 0, 0)), Cell::real(0), Cell::real(1.2)});
    ws.mResolv.appendRow({Cell::integer(0xC0A80101), Cell::text("fileserver"), Cell::boolean(false)});
    ws.mResolv.appendRow({Cell::integer(0xC0A80105), Cell::text("printer"), Cell::boolean(false)});
    ws.mResolv.appendRow({Cell::integer(0x5DB8D822), Cell::text("www.example.org"), Cell::boolean(true)});
    // Moves to the first set, so the dialog pages show "Office".
    ws.mFilter.moveFirst();

    OptionsDialog& options = *w.optionsDialog();
    options.show();
    require(QTest::qWaitForWindowExposed(&options), "the options dialog did not show");
    // Seven names for seven pages; the loop bound and the order of OptionsDialog::Page must match
    // this array.
    static const char* const kNames[] = {"general", "vardex", "rules", "ftp", "hosts", "chart", "prices"};
    for (int page = 0; page < 7; ++page) {
        options.setPage(OptionsDialog::Page(page));
        save(options, QStringLiteral("options-%1.png").arg(QString::fromLatin1(kNames[page])));
    }
    options.hide();
    w.close();
    fs::remove_all(dir);
}

// The window while the logs of the last week arrive from an FTP server that serves the demo logs.
void mainWindowDuringFtpDownload() {
    const std::string& logs = g_logs;
    const fs::path dir = fs::temp_directory_path() / ("vdx_ftp_shot_" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    // The server's root holds the log folder, which is the sets' remote folder.
    const fs::path served = fs::path(logs).lexically_normal();
    // The server's root is the logs folder's parent, so the remote folder below is that folder's
    // name under "/".
    vdx::test::FtpTestServer server(served.parent_path().string());
    const std::string remoteFolder = "/" + served.filename().string();
    {
        // Two sets with a remote folder (headers "Название", "Mask", "Локальный путь", "ID",
        // "Удаленный каталог" in Windows-1251).
        std::ofstream out(dir / "data" / "filters.cs", std::ios::binary);
        out << "\"\xcd\xe0\xe7\xe2\xe0\xed\xe8\xe5\",\"Mask\",\"\xcb\xee\xea\xe0\xeb\xfc\xed\xfb\xe9 "
               "\xef\xf3\xf2\xfc\",\"ID\",\"\xd3\xe4\xe0\xeb\xe5\xed\xed\xfb\xe9 "
               "\xea\xe0\xf2\xe0\xeb\xee\xe3\",\r\n"
            << "\"Office\",\"pack%%Y%%m%%d.txt\",\"" << (dir / "office").string() << "\",\"1\",\""
            << remoteFolder << "\",\r\n"
            << "\"Branch\",\"pack%%Y%%m%%d.txt\",\"" << (dir / "branch").string() << "\",\"2\",\""
            << remoteFolder << "\",\r\n";
    }
    {
        std::ofstream ini(dir / "vdxAnalyzer.ini", std::ios::binary);
        // The port is the test server's own; the password goes into the ini scrambled.
        ini << "[Main]\r\nShowRulez=0\r\nFTPHost=127.0.0.1\r\nFTPPort=" << server.port()
            << "\r\nFTPUser=" << vdx::test::FtpTestServer::kUser
            << "\r\nFTPPass=" << scramblePassword(vdx::test::FtpTestServer::kPassword) << "\r\n";
    }
    MainWindow w(AppPaths{(dir / "data").string(), (dir / "vdxAnalyzer.ini").string()});
    const DateTime today = localToday();
    w.setPeriod(today - 6, today);
    w.show();
    require(QTest::qWaitForWindowExposed(&w), "the main window did not show");
    // Halfway through the fourth day's file of the first set.
    auto* step = w.findChild<QProgressBar*>("PB");
    auto* days = w.findChild<QProgressBar*>("PB1");
    bool taken = false;
    // Runs on each change of the per-file bar; the picture is taken once, when the day bar has
    // reached 3 and the file bar half its maximum.
    QObject::connect(step, &QProgressBar::valueChanged, [&](int value) {
        if (taken || days->value() < 3 || value < step->maximum() / 2) return;
        taken = true;
        w.grab().save(shotDir() + "/main-ftp.png");
    });
    w.findChild<QPushButton*>("sbFTP")->click();
    // Checked right after the click, so the picture must have been taken before click() returned.
    require(taken, "the download ended before its picture was taken");
    w.close();
    fs::remove_all(dir);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application is built first; a wrong argument count returns 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: vdxshots OUTDIR LOGDIR\n");
        return 2;
    }
    g_shotDir = QString::fromLocal8Bit(argv[1]);
    g_logs = argv[2];
    // Set before any window is built.
    useDisplayLocale();
    // Each step makes and removes its own temporary folder; the order only sets which pictures
    // come first.
    mainWindowAfterDemoAnalysis();
    everyPageOfTheOptionsDialog();
    mainWindowDuringFtpDownload();
    return 0;
}
