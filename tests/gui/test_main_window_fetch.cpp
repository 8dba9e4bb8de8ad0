// The "FTP" button against a real FTP server (pyftpdlib) on 127.0.0.1.

#include "main_window.h"

#include "config/app_paths.h"
#include "config/settings.h"
#include "support/file_bytes.h"
#include "support/ftp_test_server.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vdx;
using vdx::test::FtpTestServer;
using vdx::test::readFileBytes;
using vdx::test::writeFileBytes;

namespace {

// The file with its folders, which the tests' fresh folders do not have yet.
void writeBytes(const fs::path& path, std::string_view bytes) {
    // Creating the parent folders first lets a test write into root/logs or data before anything
    // else has made them, so writeFileBytes always gets a path whose folder exists.
    fs::create_directories(path.parent_path());
    writeFileBytes(path, bytes);
}

// Closes every message box and the options dialog as they appear, and keeps what each showed: a
// box's title and text, the dialog's page and the status text at that moment.
class ModalWindows {
public:
    // A zero-interval timer fires on every pass of the event loop, including the nested loops that
    // a modal exec() runs, so a box opened in the middle of a click is seen and closed from inside
    // that loop and the click can return.
    ModalWindows() {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // Title and text are joined with " | ", the form the cases of
                // SettingsProblemsAndFailuresShowTheirMessage spell out.
                seen.push_back((box->windowTitle() + " | " + box->text()).toStdString());
                // done(0) ends the box's exec() with result 0, so the code that opened it carries
                // on as if it had been dismissed.
                box->done(0);
            } else if (auto* options = qobject_cast<OptionsDialog*>(modal)) {
                // When status is null the record holds "?", so a test that expects the dialog sets
                // status first, as the settings test does for each of its windows.
                seen.push_back(std::string("options on the FTP page: ") +
                               (options->page() == OptionsDialog::Page::Ftp ? "yes" : "no") + ", status '" +
                               (status ? status->text().toStdString() : std::string("?")) + "'");
                options->done(0);
            }
        });
        m_poll.start(0);
    }
    std::vector<std::string> seen;
    // A test points this at its window's status label and resets it to null before that window is
    // destroyed, so the timer never reads a label that is gone.
    QLabel* status = nullptr;

private:
    QTimer m_poll;
};

class MainWindowFetch : public ::testing::Test {
protected:
    void SetUp() override {
        // If the temporary folder could not be made, the test stops here before any file is
        // written under an empty path.
        ASSERT_TRUE(m_dir.isValid());
        writeBytes(root() / "logs" / "pack20040105.txt", "Vardex traffic log\r\nday five\r\n");
        writeBytes(root() / "logs" / "pack20040106.txt", "Vardex traffic log\r\nday six\r\n");
    }

    fs::path dir() const { return fs::path(m_dir.path().toStdString()); }
    fs::path root() const { return dir() / "root"; }
    fs::path local() const { return dir() / "local"; }
    // The data folder and the ini file both live inside the temporary folder, so each test sees no
    // settings or sets but those it writes itself.
    AppPaths paths() const { return {(dir() / "data").string(), (dir() / "vdxAnalyzer.ini").string()}; }

    // Must run before window(), since the window reads the settings when it is built. Host,
    // password and AutoFTP vary between tests, while the user is always the server's own; the
    // password is passed through scramblePassword before it is stored.
    void writeSettings(uint16_t port, const std::string& host = "127.0.0.1",
                       const std::string& password = FtpTestServer::kPassword, bool autoFtp = false) {
        writeBytes(dir() / "vdxAnalyzer.ini",
                   "[Main]\r\nShowRulez=0\r\nFTPHost=" + host + "\r\nFTPPort=" + std::to_string(port) +
                       "\r\nFTPUser=" + FtpTestServer::kUser + "\r\nFTPPass=" + scramblePassword(password) +
                       "\r\nAutoFTP=" + (autoFtp ? "1" : "0") + "\r\n");
    }

    // One filter set with the remote folder /logs (headers "Название", "Mask", "Локальный путь",
    // "ID", "Удаленный каталог" in Windows-1251).
    void writeFilterSet() {
        // The local path column is local(), where the downloads are expected to land; the mask has
        // to match pack20040105.txt and pack20040106.txt, since the first test expects both to
        // arrive.
        writeBytes(dir() / "data" / "filters.cs",
                   "\"\xcd\xe0\xe7\xe2\xe0\xed\xe8\xe5\",\"Mask\",\"\xcb\xee\xea\xe0\xeb\xfc\xed\xfb\xe9 "
                   "\xef\xf3\xf2\xfc\",\"ID\",\"\xd3\xe4\xe0\xeb\xe5\xed\xed\xfb\xe9 "
                   "\xea\xe0\xf2\xe0\xeb\xee\xe3\",\r\n"
                   "\"logs\",\"pack%%Y%%m%%d.txt\",\"" +
                       local().string() + "\",\"1\",\"/logs\",\r\n");
    }

    template <typename T> T* child(MainWindow& w, const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the enclosing
        // function and so can only be used in one returning void.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    std::string status(MainWindow& w) { return child<QLabel>(w, "statusText")->text().toStdString(); }

    // A window over the settings and the set, showing 5 and 6 January 2004.
    std::unique_ptr<MainWindow> window() {
        auto w = std::make_unique<MainWindow>(paths());
        // 5 to 6 January 2004 matches the two files SetUp puts under root/logs, so a full fetch
        // receives 2.
        w->setPeriod(encodeDate(2004, 1, 5), encodeDate(2004, 1, 6));
        w->show();
        return w;
    }

    QTemporaryDir m_dir;
    // A box that no test expects would otherwise wait for a click for ever.
    ModalWindows boxes;
};

// The click returns only when the download has ended, since the checks after it read the final
// status. The progress bar's first positive value is the one moment the test sees the window
// mid-download.
TEST_F(MainWindowFetch, TheButtonFetchesTheLogsWithTheToolBarDisabledMeanwhile) {
    FtpTestServer server(root().string());
    writeSettings(server.port());
    writeFilterSet();
    auto w = window();
    auto* ftp = child<QPushButton>(*w, "sbFTP");
    ASSERT_TRUE(ftp->isEnabled());
    // Options is only compared with its own state before the press, because whether it starts
    // enabled is not what this test is about.
    const bool optionsBefore = child<QPushButton>(*w, "sbOpt")->isEnabled();

    // What the window looks like while the first file arrives.
    struct {
        bool seen = false;
        QString caption;
        bool analysis = true, clear = true, firstDay = true, period = true, exit = false, button = false;
    } during;
    QObject::connect(child<QProgressBar>(*w, "PB"), &QProgressBar::valueChanged, [&](int value) {
        // during.seen makes only the first positive value count; later values would overwrite the
        // snapshot with states from further along.
        if (value <= 0 || during.seen) return;
        during.seen = true;
        during.caption = ftp->text();
        during.analysis = child<QPushButton>(*w, "sbAnaliz")->isEnabled();
        during.clear = child<QPushButton>(*w, "sbClear")->isEnabled();
        during.firstDay = child<QDateEdit>(*w, "dtpBegin")->isEnabled();
        during.period = child<QToolButton>(*w, "sbPeriod")->isEnabled();
        during.exit = child<QPushButton>(*w, "sbExit")->isEnabled();
        during.button = ftp->isEnabled();
    });
    QTest::mouseClick(ftp, Qt::LeftButton);

    ASSERT_TRUE(during.seen);
    EXPECT_EQ(during.caption, QStringLiteral("Стоп!"));
    EXPECT_FALSE(during.analysis);
    EXPECT_FALSE(during.clear);
    EXPECT_FALSE(during.firstDay);
    EXPECT_FALSE(during.period);
    // Exit stays enabled and the FTP button becomes the stop button, so both remain pressable
    // while the rest of the tool bar is locked.
    EXPECT_TRUE(during.exit);
    EXPECT_TRUE(during.button);

    EXPECT_EQ(status(*w), "Загрузка завершена. Принято файлов: 2");
    EXPECT_EQ(ftp->text(), QStringLiteral("FTP"));
    EXPECT_FALSE(w->ftpBusy());
    EXPECT_TRUE(child<QPushButton>(*w, "sbAnaliz")->isEnabled());
    EXPECT_TRUE(child<QDateEdit>(*w, "dtpBegin")->isEnabled());
    EXPECT_EQ(child<QPushButton>(*w, "sbOpt")->isEnabled(), optionsBefore) << "left as it was";
    for (const char* name : {"pack20040105.txt", "pack20040106.txt"})
        EXPECT_EQ(readFileBytes(local() / name), readFileBytes(root() / "logs" / name)) << name;
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

TEST_F(MainWindowFetch, ASecondPressStopsTheDownload) {
    // Large enough to be still arriving when the press comes.
    writeBytes(root() / "logs" / "pack20040105.txt", std::string(48 << 20, 'x'));
    FtpTestServer server(root().string());
    writeSettings(server.port());
    writeFilterSet();
    auto w = window();
    auto* ftp = child<QPushButton>(*w, "sbFTP");
    std::string statusAfterPress;
    QString captionAfterPress;
    QObject::connect(child<QProgressBar>(*w, "PB"), &QProgressBar::valueChanged, [&](int value) {
        // The caption guard makes the stop press happen once. The second press is made from inside
        // the first press's own download, through the progress signal.
        if (value <= 0 || !captionAfterPress.isEmpty()) return;
        QTest::mouseClick(ftp, Qt::LeftButton);
        statusAfterPress = status(*w);
        captionAfterPress = ftp->text();
    });
    QTest::mouseClick(ftp, Qt::LeftButton);

    EXPECT_EQ(statusAfterPress, "Загрузка файлов прервана");
    EXPECT_EQ(captionAfterPress, QStringLiteral("FTP"));
    // Neither file arrives: the stopped first file is not left behind, and the second is never
    // started.
    EXPECT_EQ(status(*w), "Загрузка завершена. Принято файлов: 0");
    EXPECT_FALSE(fs::exists(local() / "pack20040105.txt"));
    EXPECT_FALSE(fs::exists(local() / "pack20040106.txt")) << "the download ended at once";
    EXPECT_FALSE(w->ftpBusy());
    EXPECT_TRUE(child<QPushButton>(*w, "sbAnaliz")->isEnabled());
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

TEST_F(MainWindowFetch, ClosingTheWindowStopsTheDownloadAndThenCloses) {
    writeBytes(root() / "logs" / "pack20040105.txt", std::string(48 << 20, 'x'));
    FtpTestServer server(root().string());
    writeSettings(server.port());
    writeFilterSet();
    auto w = window();
    bool closedAtOnce = true;
    QObject::connect(child<QProgressBar>(*w, "PB"), &QProgressBar::valueChanged, [&](int value) {
        // close() returns whether the window accepted being closed; once it returns false,
        // closedAtOnce keeps it from being called again on later progress values.
        if (value > 0 && closedAtOnce) closedAtOnce = w->close();
    });
    QTest::mouseClick(child<QPushButton>(*w, "sbFTP"), Qt::LeftButton);
    // The click still returns, and by then the window has hidden itself once the download had
    // stopped.
    EXPECT_FALSE(closedAtOnce) << "the window waits for the download to end";
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(fs::exists(local() / "pack20040105.txt"));
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

TEST_F(MainWindowFetch, SettingsProblemsAndFailuresShowTheirMessage) {
    FtpTestServer server(root().string());
    writeFilterSet();
    const struct {
        const char* label;
        std::string host;
        std::string password;
        std::vector<std::string> shown;
    } cases[] = {
        // The message, then the options dialog on its FTP page with the status cleared.
        {"no host",
         "",
         FtpTestServer::kPassword,
         {"Ошибка! | Не задан параметр \"Имя хоста\", \"Порт\" или \"Имя пользователя\"",
          "options on the FTP page: yes, status ''"}},
        {"wrong password", "127.0.0.1", "wrong", {"Ошибка! | Authentication failed."}},
    };
    // One server serves both cases. Each case writes new settings, builds a new window and clears
    // what the previous window's boxes left.
    for (const auto& c : cases) {
        writeSettings(server.port(), c.host, c.password);
        auto w = window();
        boxes.seen.clear();
        // Lets the options dialog's record show the status text at the moment the dialog opened,
        // which the first case expects to be already cleared.
        boxes.status = child<QLabel>(*w, "statusText");
        QTest::mouseClick(child<QPushButton>(*w, "sbFTP"), Qt::LeftButton);
        EXPECT_EQ(boxes.seen, c.shown) << c.label;
        // Even a start that fails reports a finished download with 0 files.
        EXPECT_EQ(status(*w), "Загрузка завершена. Принято файлов: 0") << c.label;
        EXPECT_EQ(child<QPushButton>(*w, "sbFTP")->text(), QStringLiteral("FTP")) << c.label;
        boxes.status = nullptr;
    }
}

TEST_F(MainWindowFetch, AutoFtpFetchesAtStart) {
    FtpTestServer server(root().string());
    writeSettings(server.port(), "127.0.0.1", FtpTestServer::kPassword, true);
    writeFilterSet();
    auto w = window();
    // The download waits for the event loop, which the first round of events starts.
    EXPECT_FALSE(fs::exists(local() / "pack20040105.txt"));
    // A single round of events runs the queued start and, with it, the whole download.
    QCoreApplication::processEvents();
    EXPECT_EQ(status(*w), "Загрузка завершена. Принято файлов: 2");
    EXPECT_EQ(readFileBytes(local() / "pack20040106.txt"),
              readFileBytes(root() / "logs" / "pack20040106.txt"));
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

} // namespace
