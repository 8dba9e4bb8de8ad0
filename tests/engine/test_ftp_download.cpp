// The download against a real FTP server (pyftpdlib) on 127.0.0.1.

#include "log_fixture.h"

#include "session/analysis_run.h"
#include "session/ftp_download.h"
#include "support/ftp_test_server.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vdx::test {
namespace {

using namespace std::chrono_literals;

// The whole days since the epoch times 86400, plus hours and minutes. For example, one day after
// the epoch at 01:00 gives 86400 + 3600 = 90000.
int64_t utc(int year, int month, int dayOfMonth, int hour = 0, int minute = 0) {
    return (daysFromCivil(year, month, dayOfMonth) - daysFromCivil(1970, 1, 1)) * 86400 + hour * 3600 +
           minute * 60;
}

// Seconds of the modification time; a failing stat is reported but still returns the zeroed value.
int64_t mtimeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mtime;
}

// Sets both the access and the modification time to the same whole second, and stops the test if
// that fails.
void setMtime(const fs::path& path, int64_t seconds) {
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Records what the download shows; can raise the stop flag once a transfer brings its first bytes.
class FetchFeedback : public RecordingFeedback {
public:
    // A step-bar position above zero means a transfer has delivered bytes; raising the stop then
    // interrupts that transfer partway.
    void setProgress(Bar bar, int position) override {
        if (stopOnFirstBytes && bar == Bar::Step && position > 0) requestStop();
    }
    // Counts exact matches among all the statuses recorded so far.
    int count(std::string_view text) const { return int(std::count(statuses.begin(), statuses.end(), text)); }
    bool saw(std::string_view text) const { return count(text) > 0; }

    bool stopOnFirstBytes = false;
};

class FtpDownloadTest : public ::testing::Test {
protected:
    // Makes sure the Qt application object exists before any test body runs.
    FtpDownloadTest() { ensureQtApplication(); }

    // A file below the server's root, with its bytes and its time.
    void remote(const std::string& relative, std::string_view bytes, int64_t time) {
        const fs::path path = serverRoot.path() / relative;
        fs::create_directories(path.parent_path());
        writeFileBytes(path, bytes);
        setMtime(path, time);
    }
    std::string remoteBytes(const std::string& relative) const {
        return readFileBytes(serverRoot.path() / relative);
    }

    // A set with its packet logs in local/<packFolder> and its host logs in local/<hostFolder>.
    RemoteLogSet set(const std::string& remotePath, const std::string& packFolder, const std::string& mask,
                     const std::string& hostFolder = {}, const std::string& hostMask = {}) const {
        RemoteLogSet s;
        s.remotePath = remotePath;
        s.local.name = "set " + packFolder;
        s.local.path = local.file(packFolder);
        s.local.mask = mask;
        // An empty host folder leaves hostPath empty instead of naming a folder under the local
        // root.
        s.local.hostPath = hostFolder.empty() ? std::string() : local.file(hostFolder);
        s.local.hostMask = hostMask;
        return s;
    }

    // The port is passed as text, as in the settings, so the settings test can give malformed
    // ports.
    static FtpAccess access(uint16_t port, const std::string& password = FtpTestServer::kPassword) {
        return {"127.0.0.1", std::to_string(port), FtpTestServer::kUser, password};
    }

    FtpDownloadResult run(const FtpTestServer& server, const std::vector<RemoteLogSet>& sets, Period period,
                          const ftp::Limits& limits = {}) {
        // Clears the statuses so each run's checks see only that run.
        feedback.statuses.clear();
        return runFtpDownload(access(server.port()), sets, period, feedback, limits);
    }

    // Files left behind under a temporary name anywhere below the local folder.
    std::vector<std::string> partFiles() const {
        // Every test below expects this list to be empty, whether its run finished, stopped or
        // failed.
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(local.path()))
            if (e.path().extension() == ".part") out.push_back(e.path().string());
        return out;
    }

    // Covers whole days of one month with both ends included, e.g. 5 to 6 looks for two daily
    // files.
    static Period days(int first, int last) { return {day(2004, 1, first), day(2004, 1, last)}; }

    RegionalGuard regionalGuard;
    TempDir serverRoot;
    TempDir local;
    FetchFeedback feedback;
};

TEST_F(FtpDownloadTest, FreshDownloadGivesIdenticalFilesWithTheServersTimes) {
    // A recent file is listed with its time of day, an older one with its date only; a time
    // before 1980 is not given to the local file.
    const int64_t recent = (int64_t(std::time(nullptr)) - 3 * 86400) / 60 * 60;
    // The recent time is three days before now, rounded down to whole minutes, because such a
    // listing gives the time of day without seconds.
    remote("logs/pack20040105.txt", "Vardex traffic log\r\none\r\n", recent);
    remote("logs/pack20040106.txt", "Vardex traffic log\r\ntwo, a longer one\r\n", utc(2004, 1, 6, 13, 45));
    // The host log contains a NUL byte, so the copy must be byte-exact, not line-based.
    remote("logs/http20040105.txt", std::string("host\0log\r\n", 10), utc(1975, 6, 1, 12));
    // With --empty-missing, the server gives an empty listing for a file that is absent, here the
    // host log of day 6.
    FtpTestServer server(serverRoot.str(), {"--empty-missing"});
    const std::vector<RemoteLogSet> sets = {set("/logs", "pack", "pack%Y%m%d.txt", "http", "http%Y%m%d.txt")};

    const FtpDownloadResult result = run(server, sets, days(5, 6));
    EXPECT_EQ(result.failure, std::nullopt);
    EXPECT_FALSE(result.stopped);
    // Active mode worked throughout, so passive mode was never used.
    EXPECT_FALSE(result.passive);
    EXPECT_EQ(result.receivedFiles, 3);
    for (const char* name : {"pack20040105.txt", "pack20040106.txt"})
        EXPECT_EQ(readFileBytes(local.path() / "pack" / name), remoteBytes(std::string("logs/") + name))
            << name;
    EXPECT_EQ(readFileBytes(local.path() / "http" / "http20040105.txt"),
              remoteBytes("logs/http20040105.txt"));
    EXPECT_FALSE(fs::exists(local.path() / "http" / "http20040106.txt"))
        << "an empty listing fetches nothing";
    EXPECT_EQ(mtimeOf(local.path() / "pack" / "pack20040105.txt"), recent);
    // The older file is listed with its date only, so the local time is the start of that day, not
    // 13:45.
    EXPECT_EQ(mtimeOf(local.path() / "pack" / "pack20040106.txt"), utc(2004, 1, 6));
    // A listing time before 1980 is not applied, so the local file keeps the time it was written.
    EXPECT_NE(mtimeOf(local.path() / "http" / "http20040105.txt"), utc(1975, 6, 1));
    EXPECT_TRUE(partFiles().empty());

    ASSERT_FALSE(feedback.statuses.empty());
    EXPECT_EQ(feedback.statuses.front(), "Соединение...");
    EXPECT_TRUE(feedback.saw("Соединение выполнено успешно!"));
    // Each day searches for both the packet and the host file: four searches for two days.
    for (const char* name : {"pack20040105.txt", "http20040105.txt", "pack20040106.txt", "http20040106.txt"})
        EXPECT_TRUE(feedback.saw(std::string("Поиск файла /logs/") + name)) << name;
    EXPECT_TRUE(feedback.saw("Загрузка файла /logs/pack20040105.txt"));
    // The final status carries the count of received files and is also returned as the result
    // text.
    EXPECT_EQ(feedback.statuses.back(), "Загрузка завершена. Принято файлов: 3");
    EXPECT_EQ(result.statusText, feedback.statuses.back());

    // Nothing changed on the server: the sizes are equal, nothing is fetched, nothing is touched.
    const FtpDownloadResult again = run(server, sets, days(5, 6));
    EXPECT_EQ(again.failure, std::nullopt);
    EXPECT_EQ(again.receivedFiles, 0);
    EXPECT_FALSE(feedback.saw("Загрузка файла /logs/pack20040105.txt"));
    EXPECT_EQ(mtimeOf(local.path() / "pack" / "pack20040105.txt"), recent);
}

TEST_F(FtpDownloadTest, EqualSizeOnBothSidesPassesOverWithItsStatus) {
    remote("logs/pack20040105.txt", "first day\r\n", utc(2004, 1, 5));
    remote("logs/pack20040106.txt", "abcd", utc(2004, 1, 6));
    // Same size, other bytes: the size alone decides.
    fs::create_directories(local.path() / "pack");
    writeFileBytes(local.path() / "pack" / "pack20040106.txt", "ABCD");
    FtpTestServer server(serverRoot.str());

    const FtpDownloadResult result = run(server, {set("/logs", "pack", "pack%Y%m%d.txt")}, days(5, 6));
    EXPECT_EQ(result.failure, std::nullopt);
    // Only day 5 is fetched. Day 6 matches in size, gets its status line and no download line, and
    // keeps its local bytes.
    EXPECT_EQ(result.receivedFiles, 1);
    // The first file turned the type binary, in which the server tells sizes.
    EXPECT_TRUE(feedback.saw("Файл /logs/pack20040106.txt не найден!"));
    EXPECT_FALSE(feedback.saw("Загрузка файла /logs/pack20040106.txt"));
    EXPECT_EQ(readFileBytes(local.path() / "pack" / "pack20040106.txt"), "ABCD");
    // A set without host logs still names them, and fetches nothing for them.
    EXPECT_TRUE(feedback.saw("Поиск файла /logs/"));
}

TEST_F(FtpDownloadTest, ALocalCopyOfAnotherSizeIsFetchedAgainInFull) {
    remote("logs/pack20040105.txt", "the server's longer copy\r\n", utc(2004, 1, 5, 10));
    fs::create_directories(local.path() / "pack");
    // The local copy is longer than the server's, so a size mismatch in either direction leads to
    // a full fetch, not an append.
    writeFileBytes(local.path() / "pack" / "pack20040105.txt", "stale copy of something longer still\r\n");
    FtpTestServer server(serverRoot.str());

    const FtpDownloadResult result = run(server, {set("/logs", "pack", "pack%Y%m%d.txt")}, days(5, 5));
    EXPECT_EQ(result.failure, std::nullopt);
    EXPECT_EQ(result.receivedFiles, 1);
    EXPECT_EQ(readFileBytes(local.path() / "pack" / "pack20040105.txt"),
              remoteBytes("logs/pack20040105.txt"));
    // The listing gives the date only, so the local time is the start of the day, not 10:00.
    EXPECT_EQ(mtimeOf(local.path() / "pack" / "pack20040105.txt"), utc(2004, 1, 5));
}

TEST_F(FtpDownloadTest, AMissingRemoteFileDependsOnHowTheServerListsIt) {
    // Day 5 is there, day 6 is not.
    remote("logs/pack20040105.txt", "first day\r\n", utc(2004, 1, 5));
    const struct {
        std::vector<std::string> switches;
        std::optional<std::string> failure;
        int received;
    } cases[] = {
        // An empty listing does nothing.
        {{"--empty-missing"}, std::nullopt, 1},
        // A refused listing ends the download with the server's text; what came before stays.
        {{}, "No such file or directory.", 1},
        {{"--refuse-list"}, "Listing not allowed here.", 0},
    };
    // A plain server refuses to list the missing day 6 after day 5 has been fetched, so the run
    // fails with the server's text while the day 5 file stays and counts. A refused listing fails
    // at day 5 already.
    for (const auto& c : cases) {
        fs::remove_all(local.path() / "pack");
        FtpTestServer server(serverRoot.str(), c.switches);
        const FtpDownloadResult result = run(server, {set("/logs", "pack", "pack%Y%m%d.txt")}, days(5, 6));
        // The label names the first switch, or the plain server when no switch is set.
        const std::string label = c.switches.empty() ? "plain server" : c.switches.front();
        EXPECT_EQ(result.failure, c.failure) << label;
        EXPECT_EQ(result.receivedFiles, c.received) << label;
        EXPECT_EQ(fs::exists(local.path() / "pack" / "pack20040105.txt"), c.received == 1) << label;
        EXPECT_FALSE(fs::exists(local.path() / "pack" / "pack20040106.txt")) << label;
        // The final status is shown with its count even when the run ends in failure.
        EXPECT_EQ(feedback.statuses.back(),
                  "Загрузка завершена. Принято файлов: " + std::to_string(c.received))
            << label;
        EXPECT_TRUE(partFiles().empty()) << label;
    }
}

TEST_F(FtpDownloadTest, AShortTransferIsReadWholeEvenWhenItsConnectionClosedBeforeItWasTaken) {
    // The server connects at "PORT", sends the listing or the file and closes, and only then
    // answers the command: the client takes a data connection that has ended already.
    remote("logs/pack20040105.txt", "short\r\n", utc(2004, 1, 5));
    FtpTestServer server(serverRoot.str(), {"--late-replies"});
    const FtpDownloadResult result = run(server, {set("/logs", "pack", "pack%Y%m%d.txt")}, days(5, 5));
    EXPECT_EQ(result.failure, std::nullopt);
    // The late replies still leave active mode working, so the data connection that had already
    // closed was read in full.
    EXPECT_FALSE(result.passive);
    EXPECT_EQ(result.receivedFiles, 1);
    EXPECT_EQ(readFileBytes(local.path() / "pack" / "pack20040105.txt"), "short\r\n");
}

TEST_F(FtpDownloadTest, ARelativeRemoteFolderIsReadFromTheLoginFolderFirstAndFromTheRootAfter) {
    remote("home/logs/pack20040105.txt", "below the login folder\r\n", utc(2004, 1, 5));
    remote("logs/pack20040105.txt", "below the root\r\n", utc(2004, 1, 5));
    FtpTestServer server(serverRoot.str(), {"--login-folder", "home"});
    // Both sets use the same relative folder. The first is filled from the copy below the login
    // folder and the second from the copy below the root.
    FtpDownloadResult result =
        run(server, {set("logs", "one", "pack%Y%m%d.txt"), set("logs", "two", "pack%Y%m%d.txt")}, days(5, 5));
    EXPECT_EQ(result.failure, std::nullopt);
    EXPECT_EQ(result.receivedFiles, 2);
    EXPECT_EQ(readFileBytes(local.path() / "one" / "pack20040105.txt"), "below the login folder\r\n");
    EXPECT_EQ(readFileBytes(local.path() / "two" / "pack20040105.txt"), "below the root\r\n");
}

TEST_F(FtpDownloadTest, StopDuringATransferKeepsTheOldCopyAndCountsNothing) {
    // Large enough that the transfer is still running when the first bytes arrive.
    const fs::path big = serverRoot.path() / "logs" / "pack20040105.txt";
    fs::create_directories(big.parent_path());
    {
        // 64 blocks of 1 MiB make a 64 MiB file. The 23-letter cycle makes the bytes vary along
        // the file, so a misplaced block would show in the comparison.
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char('a' + i % 23);
        std::ofstream out(big, std::ios::binary);
        for (int i = 0; i < 64; ++i)
            out << block;
    }
    setMtime(big, utc(2004, 1, 5));
    fs::create_directories(local.path() / "pack");
    // The short old copy differs in size, so the run starts a full transfer over it.
    writeFileBytes(local.path() / "pack" / "pack20040105.txt", "old");
    FtpTestServer server(serverRoot.str());
    const std::vector<RemoteLogSet> sets = {set("/logs", "pack", "pack%Y%m%d.txt")};

    feedback.stopOnFirstBytes = true;
    // The period reaches day 6, but the stop ends the run before day 6 is searched.
    const FtpDownloadResult stopped = run(server, sets, days(5, 6));
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.failure, std::nullopt);
    EXPECT_EQ(stopped.receivedFiles, 0);
    EXPECT_TRUE(feedback.saw("Загрузка файлов прервана"));
    // The server's answer to the aborted transfer shows as this connection error status.
    EXPECT_TRUE(feedback.saw("Ошибка соединения! Проверьте параметры")) << "the server's 426";
    EXPECT_FALSE(feedback.saw("Поиск файла /logs/pack20040106.txt")) << "the download ends at once";
    EXPECT_EQ(feedback.statuses.back(), "Загрузка завершена. Принято файлов: 0");
    // The interrupted transfer leaves the old local copy as it was, with no .part file beside it.
    EXPECT_EQ(readFileBytes(local.path() / "pack" / "pack20040105.txt"), "old");
    EXPECT_TRUE(partFiles().empty());

    // The next run takes the whole file.
    feedback.stopOnFirstBytes = false;
    const FtpDownloadResult whole = run(server, sets, days(5, 5));
    EXPECT_EQ(whole.receivedFiles, 1);
    EXPECT_EQ(fs::file_size(local.path() / "pack" / "pack20040105.txt"), fs::file_size(big));
    // The comparison is inside EXPECT_TRUE with == so that a failure does not print two 64 MiB
    // strings.
    EXPECT_TRUE(readFileBytes(local.path() / "pack" / "pack20040105.txt") == readFileBytes(big));
}

TEST_F(FtpDownloadTest, ConnectionFailuresEndTheDownloadWithTheirText) {
    remote("logs/pack20040105.txt", "x", utc(2004, 1, 5));
    FtpTestServer server(serverRoot.str());
    uint16_t closedPort = 0;
    {
        // A port is bound and released at once, so the download then meets a port with no
        // listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const struct {
        const char* label;
        FtpAccess access;
        std::string failure;
    } cases[] = {
        {"wrong password", access(server.port(), "wrong"), "Authentication failed."},
        {"closed port", access(closedPort),
         "Сервер 127.0.0.1:" + std::to_string(closedPort) + " отказал в соединении"},
    };
    for (const auto& c : cases) {
        feedback.statuses.clear();
        const FtpDownloadResult result =
            runFtpDownload(c.access, {set("/logs", "pack", "pack%Y%m%d.txt")}, days(5, 5), feedback);
        EXPECT_EQ(result.failure, c.failure) << c.label;
        EXPECT_EQ(result.receivedFiles, 0) << c.label;
        EXPECT_EQ(feedback.statuses.back(), "Загрузка завершена. Принято файлов: 0") << c.label;
        // The stop flag is raised after a failure too.
        EXPECT_TRUE(feedback.stopRequested()) << c.label << ": the download is no longer busy";
    }
    EXPECT_FALSE(fs::exists(local.path() / "pack" / "pack20040105.txt"));
}

TEST_F(FtpDownloadTest, ActiveModeGivesWayToPassiveForTheRestOfTheDownload) {
    remote("logs/pack20040105.txt", "day five\r\n", utc(2004, 1, 5));
    remote("logs/pack20040106.txt", "day six\r\n", utc(2004, 1, 6));
    const struct {
        const char* switchName;
        const char* status;
    } cases[] = {
        {"--refuse-port", "Сервер не принял PORT: файлы передаются в пассивном режиме"},
        {"--no-active-connect",
         "Сервер не смог соединиться для передачи данных: файлы передаются в пассивном режиме"},
    };
    ftp::Limits limits;
    // The active-connect wait is shortened to 200 ms so the case where the server cannot connect
    // falls back quickly.
    limits.activeConnect = 200ms;
    for (const auto& c : cases) {
        fs::remove_all(local.path() / "pack");
        FtpTestServer server(serverRoot.str(), {c.switchName});
        const FtpDownloadResult result =
            run(server, {set("/logs", "pack", "pack%Y%m%d.txt")}, days(5, 6), limits);
        EXPECT_EQ(result.failure, std::nullopt) << c.switchName;
        EXPECT_TRUE(result.passive) << c.switchName;
        EXPECT_EQ(result.receivedFiles, 2) << c.switchName;
        // The fallback status appears once, and both files still arrive, so passive mode holds for
        // the rest of the download.
        EXPECT_EQ(feedback.count(c.status), 1) << c.switchName;
        for (const char* name : {"pack20040105.txt", "pack20040106.txt"})
            EXPECT_EQ(readFileBytes(local.path() / "pack" / name), remoteBytes(std::string("logs/") + name))
                << c.switchName << " " << name;
    }
}

TEST_F(FtpDownloadTest, ASilentServerEndsByTheTimeLimitOrAtOnceByAStop) {
    remote("logs/pack20040105.txt", "x", utc(2004, 1, 5));
    // The server stops answering from the SIZE command on, so the run hangs while checking day 5.
    FtpTestServer server(serverRoot.str(), {"--silent-from", "SIZE"});
    ftp::Limits shortLimit;
    // The 300 ms limit appears in the failure text as 1 s, so the text gives whole seconds,
    // rounded up.
    shortLimit.answer = 300ms;
    const FtpDownloadResult timedOut =
        run(server, {set("/logs", "pack", "pack%Y%m%d.txt")}, days(5, 5), shortLimit);
    ASSERT_TRUE(timedOut.failure);
    EXPECT_EQ(*timedOut.failure,
              "Сервер 127.0.0.1:" + std::to_string(server.port()) + " не отвечает 1 с: соединение прервано");
    EXPECT_EQ(timedOut.receivedFiles, 0);

    // With the usual limit, a stop asked for while waiting ends the wait.
    feedback.stopAfterPumps(3, "Поиск файла /logs/pack20040105.txt");
    // The feedback raises the stop after the search status while the client waits on the silent
    // server, so the run ends as stopped rather than by the time limit.
    const FtpDownloadResult stopped = run(server, {set("/logs", "pack", "pack%Y%m%d.txt")}, days(5, 5));
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.failure, std::nullopt);
    EXPECT_EQ(feedback.statuses.back(), "Загрузка завершена. Принято файлов: 0");
}

TEST_F(FtpDownloadTest, SettingsThatKeepTheDownloadFromStarting) {
    // A port that is not a number, is empty, or is above 65535 is a Port problem. An empty host or
    // user is a HostOrUser problem.
    const struct {
        FtpAccess access;
        FtpSettingsProblem problem;
        const char* message;
    } cases[] = {
        {{"127.0.0.1", "21x", "u", "p"},
         FtpSettingsProblem::Port,
         "Неправильное значение параметра \"Порт\""},
        {{"127.0.0.1", "", "u", "p"}, FtpSettingsProblem::Port, "Неправильное значение параметра \"Порт\""},
        {{"127.0.0.1", "70000", "u", "p"},
         FtpSettingsProblem::Port,
         "Неправильное значение параметра \"Порт\""},
        {{"", "21", "u", "p"},
         FtpSettingsProblem::HostOrUser,
         "Не задан параметр \"Имя хоста\", \"Порт\" или \"Имя пользователя\""},
        {{"127.0.0.1", "21", "", "p"},
         FtpSettingsProblem::HostOrUser,
         "Не задан параметр \"Имя хоста\", \"Порт\" или \"Имя пользователя\""},
    };
    for (const auto& c : cases) {
        feedback.statuses.clear();
        const FtpDownloadResult result =
            runFtpDownload(c.access, {set("/logs", "pack", "p%d")}, days(5, 5), feedback);
        EXPECT_EQ(result.settingsProblem, c.problem) << c.access.port << "/" << c.access.host;
        EXPECT_EQ(result.failure, std::string(c.message));
        // Only the connecting status and the final status appear, so the run ends at the settings
        // check.
        EXPECT_EQ(feedback.statuses,
                  (std::vector<std::string>{"Соединение...", "Загрузка завершена. Принято файлов: 0"}));
    }
}

TEST_F(FtpDownloadTest, NamesThatWouldLeaveTheirPlaceAreRefused) {
    remote("logs/pack20040105.txt", "x", utc(2004, 1, 5));
    remote("escape05.txt", "x", utc(2004, 1, 5));
    FtpTestServer server(serverRoot.str(), {"--empty-missing"});
    const struct {
        RemoteLogSet set;
        std::string failureStart;
    } cases[] = {
        // The template climbs out of the set's local folder.
        {set("/logs", "pack", "..\\..\\escape%d.txt"),
         "Имя файла \"" + local.file("pack") + "/../../escape05.txt\""},
        // A line end in the remote name would add a command of its own.
        {set("/logs\r\nDELE x", "pack", "pack%Y%m%d.txt"), "Недопустимый символ"},
    };
    for (const auto& c : cases) {
        const FtpDownloadResult result = run(server, {c.set}, days(5, 5));
        ASSERT_TRUE(result.failure);
        // rfind from position 0 returning 0 checks that the failure text starts with the expected
        // text.
        EXPECT_EQ(result.failure->rfind(c.failureStart, 0), 0u) << *result.failure;
        EXPECT_EQ(result.receivedFiles, 0);
    }
    // The escaping name was refused before writing, so neither the folder above the local root nor
    // the root itself holds the file.
    EXPECT_FALSE(fs::exists(local.path().parent_path() / "escape05.txt"));
    EXPECT_FALSE(fs::exists(local.path() / "escape05.txt"));
}

TEST_F(FtpDownloadTest, FetchedLogsAnalyseAsTheOriginals) {
    const fs::path originals = serverRoot.path() / "logs";
    // Writes log files that can be analysed, used here as the server's originals.
    writeLogFile(originals / "pack20040105.txt",
                 {"Vardex traffic log", "--- Time: 2004-01-05 08:00:00",
                  " TCP 10.0.0.5 3000 10.0.0.9 80 1000 2000", " UDP 10.0.0.6 53 10.0.0.9 1053 120 80", "",
                  "--- Time: 2004-01-05 09:10:00", " TCP 10.0.0.5 3001 192.168.1.1 443 5000 700", ""});
    writeLogFile(originals / "pack20040106.txt", {"Vardex traffic log", "--- Time: 2004-01-06 10:00:00",
                                                  " TCP 10.0.0.7 3000 10.0.0.9 80 42 24", ""});
    FtpTestServer server(serverRoot.str(), {"--empty-missing"});
    // The period is wider than the files on the server; with --empty-missing, the absent days list
    // empty and add nothing.
    const FtpDownloadResult result = run(server, {set("/logs", "pack", "pack%Y%m%d.txt")}, days(4, 7));
    ASSERT_EQ(result.failure, std::nullopt);
    ASSERT_EQ(result.receivedFiles, 2);

    const auto analyse = [&](const std::string& folder, Workspace& ws) {
        RecordingFeedback quiet;
        // Both analyses use the same template and period; only the folder differs, so any
        // difference comes from the copies.
        const AnalysisResult r = runAnalysis(ws, {"set", folder, "pack%Y%m%d.txt", "", ""}, day(2004, 1, 4),
                                             day(2004, 1, 7), {}, quiet);
        EXPECT_EQ(r.failure, std::nullopt);
    };
    Workspace original, fetched;
    analyse(originals.string(), original);
    analyse(local.file("pack"), fetched);
    // Three records from the first file and one from the second make four rows.
    EXPECT_EQ(fetched.mLog.storedRows(), 4u);
    EXPECT_EQ(fetched.totals.received, original.totals.received);
    EXPECT_EQ(fetched.totals.sent, original.totals.sent);
    EXPECT_EQ(summaryRows(fetched.mSrc), summaryRows(original.mSrc));
    EXPECT_EQ(summaryRows(fetched.mDst), summaryRows(original.mDst));
}

TEST(RemoteLogSets, OnlySetsWithARemoteFolderInIdOrder) {
    RecordTable filters(filterSchema());
    filters.open();
    const auto add = [&](int64_t id, const char* name, const char* remote) {
        filters.insertRow();
        filters.setField(FilterField::ID, Cell::integer(id));
        filters.setField(FilterField::Name, Cell::text(name));
        filters.setField(FilterField::Path, Cell::text(std::string("C:\\") + name));
        filters.setField(FilterField::Mask, Cell::text("p%d"));
        filters.setField(FilterField::rPath, Cell::text(remote));
        filters.postRow();
    };
    add(7, "seven", "/seven");
    add(2, "two", "");
    add(3, "three", "logs");
    // Set two has an empty remote folder and is left out. The rest come in ID order, 3 before 7,
    // not in the order they were added.
    const std::vector<RemoteLogSet> sets = remoteLogSets(filters);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].local.name, "three");
    EXPECT_EQ(sets[0].remotePath, "logs");
    EXPECT_EQ(sets[0].local.path, "C:\\three");
    EXPECT_EQ(sets[1].local.name, "seven");
}

} // namespace
} // namespace vdx::test
