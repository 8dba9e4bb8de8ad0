#pragma once

#include "fetch/ftp_client.h"
#include "config/log_source.h"
#include "report/periods.h"

#include <optional>
#include <string>
#include <vector>

namespace vdx {

class Feedback;
class RecordTable;
struct Settings;

/// The server and the login of a download.
struct FtpAccess {
    std::string host;
    std::string port; ///< as typed; must be a decimal number from 1 to 65535
    std::string user;
    std::string password; ///< in clear
};

/// The access the settings give: host, port and login name as they stand, the password
/// unscrambled from the one last read from or written to the settings file.
FtpAccess ftpAccessFrom(const Settings& settings);

/// A filter set that names a remote folder: its local folders and templates, and rPath.
struct RemoteLogSet {
    int64_t id = 0;
    LogSource local;
    std::string remotePath;
};

/// The filter sets with a remote folder, in ascending ID order. The download works on this copy,
/// so the table stays free for the user while it runs.
std::vector<RemoteLogSet> remoteLogSets(const RecordTable& filters);

enum class FtpSettingsProblem : uint8_t { None, Port, HostOrUser };

struct FtpDownloadResult {
    int receivedFiles = 0;
    /// A setting that kept the download from starting; the options dialog's FTP page fixes it.
    FtpSettingsProblem settingsProblem = FtpSettingsProblem::None;
    /// The text of the failure that ended the download (a settings problem's message too).
    std::optional<std::string> failure;
    bool stopped = false;
    /// Active mode was given up on the way.
    bool passive = false;
    /// "Загрузка завершена. Принято файлов: N", the status the download ends with.
    std::string statusText;
};

/// Status and message texts of the download.
namespace ftp_text {
inline constexpr const char* kConnecting = "Соединение...";
inline constexpr const char* kConnected = "Соединение выполнено успешно!";
inline constexpr const char* kSearching = "Поиск файла ";
inline constexpr const char* kLoading = "Загрузка файла ";
inline constexpr const char* kStopped = "Загрузка файлов прервана";
inline constexpr const char* kAborted = "Ошибка соединения! Проверьте параметры";
inline constexpr const char* kFinished = "Загрузка завершена. Принято файлов: ";
inline constexpr const char* kBadPort = "Неправильное значение параметра \"Порт\"";
inline constexpr const char* kMissingAccess =
    "Не задан параметр \"Имя хоста\", \"Порт\" или \"Имя пользователя\"";
inline constexpr const char* kPortRefused = "Сервер не принял PORT: файлы передаются в пассивном режиме";
inline constexpr const char* kNoDataConnection =
    "Сервер не смог соединиться для передачи данных: файлы передаются в пассивном режиме";
/// "Файл " + name + " не найден!": the status of a file passed over because its size is the same
/// on both sides.
std::string sameSize(const std::string& remoteName);
} // namespace ftp_text

/// Brings the local copies of the period's logs up to date from the FTP server: for every set and
/// every day from the first to the last, the packet log and the host log named by the templates
/// (locally below the set's folders, remotely below rPath with "/" between names) are asked for by
/// "SIZE" and "LIST" and fetched when the local copy is missing or differs in size. A file is
/// received under a temporary name beside the local one and takes its place, with the server's
/// time, only when the server confirmed the whole transfer. "CWD /" follows each set.
///
/// The feedback's stop flag is cleared at the start and raised at the end; raising it meanwhile
/// stops the download at once (a transfer in progress is aborted with "ABOR").
FtpDownloadResult runFtpDownload(const FtpAccess& access, const std::vector<RemoteLogSet>& sets,
                                 Period period, Feedback& feedback, const ftp::Limits& limits = {});

} // namespace vdx
