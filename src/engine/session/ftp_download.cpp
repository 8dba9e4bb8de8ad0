/*
 * Downloads the packet and host logs of each filter set that names a remote folder, day by day
 * over a period, keeping the local copies in step with an FTP server. runFtpDownload checks the
 * access settings, opens a client and walks sets and days; Download::fetch compares sizes by SIZE,
 * confirms the file by LIST and hands changed files to a PartFile, which writes under a temporary
 * name and renames over the target only on commit. DownloadEvents turns the client's callbacks
 * into status text and progress values scaled to fit an int. Failures travel as ftp::Failure and a
 * stop as ftp::Stopped, both caught in runFtpDownload.
 */
#include "ftp_download.h"

#include "config/settings.h"
#include "config/table_file.h"
#include "ingest/file_template.h"
#include "platform/feedback.h"
#include "platform/file_io.h"
#include "tables/address.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdx {

std::string ftp_text::sameSize(const std::string& remoteName) {
    return "Файл " + remoteName + " не найден!";
}

FtpAccess ftpAccessFrom(const Settings& settings) {
    return {settings.FTPHost, settings.FTPPort, settings.FTPUser,
            unscramblePassword(settings.storedPassword)};
}

// Only the visible rows are taken; stable_sort keeps their view order among equal IDs, and rows
// with an empty rPath are dropped below.
std::vector<RemoteLogSet> remoteLogSets(const RecordTable& filters) {
    std::vector<RowId> rows = filters.visibleRows();
    std::stable_sort(rows.begin(), rows.end(), [&filters](RowId a, RowId b) {
        return filters.intAt(a, FilterField::ID) < filters.intAt(b, FilterField::ID);
    });
    std::vector<RemoteLogSet> sets;
    for (RowId row : rows) {
        RemoteLogSet set;
        set.remotePath = std::string(filters.textAt(row, FilterField::rPath));
        if (set.remotePath.empty()) continue;
        set.id = filters.intAt(row, FilterField::ID);
        set.local.name = std::string(filters.textAt(row, FilterField::Name));
        set.local.path = std::string(filters.textAt(row, FilterField::Path));
        set.local.mask = std::string(filters.textAt(row, FilterField::Mask));
        set.local.hostPath = std::string(filters.textAt(row, FilterField::HostPath));
        set.local.hostMask = std::string(filters.textAt(row, FilterField::HostMask));
        sets.push_back(std::move(set));
    }
    return sets;
}

namespace {

namespace fs = std::filesystem;

/// A local file of the given name: whether there is one, and its size (0 when there is none).
struct LocalFile {
    bool exists = false;
    int64_t size = 0;
};

// A path that exists but is not a regular file counts as existing with size 0.
LocalFile localFile(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return {};
    return {true, S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0};
}

/// The local name of a day's log: folder + "\" + template, expanded. The template's part must stay
/// below the folder whatever it holds, so that no name ("..", a root) writes elsewhere.
std::string localLogName(const std::string& folder, const std::string& fileTemplate, DateTime day) {
    std::string relative = nativePath(expandFileTemplate(fileTemplate, day));
    // Leading slashes are stripped so an absolute template is judged as a relative one.
    relative.erase(0, relative.find_first_not_of('/'));
    // lexically_normal folds "a/../b" to "b"; a template such as "../x.log" stays "../x.log",
    // whose first element is "..", so it is refused below, as are an empty or "." result and one
    // ending in "/" that names no file.
    const fs::path normal = fs::path(relative).lexically_normal();
    // The returned name is built from folder and template together and expanded again; only the
    // template's relative part was checked above.
    const std::string name = nativePath(expandFileTemplate(folder + "\\" + fileTemplate, day));
    if (normal.empty() || normal == "." || *normal.begin() == ".." || !normal.has_filename())
        throw ftp::Failure("Имя файла \"" + name + "\" выходит за пределы папки \"" + nativePath(folder) +
                           "\"");
    return name;
}

void createFolderOf(const std::string& name) {
    // A bare file name has no folder part, so nothing needs creating.
    const fs::path folder = fs::path(name).parent_path();
    if (folder.empty()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw ftp::Failure("Не могу создать папку \"" + folder.string() + "\". " + ec.message());
}

/// A file received under a temporary name beside its target; it replaces the target only when
/// committed, and is removed otherwise.
class PartFile {
public:
    explicit PartFile(std::string target) : m_target(std::move(target)) {
        std::random_device random;
        // Up to 100 random suffixes are tried; O_EXCL makes open fail on an existing name, so only
        // EEXIST leads to another try and any other error ends the loop at once.
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x.part", unsigned(random()));
            m_path = m_target + suffix;
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST) break;
        }
        // m_path here is the last name tried, the one whose open failed.
        if (m_fd < 0) throw ftp::Failure(table_file_text::cannotCreate(m_path, systemReason(errno)));
    }
    ~PartFile() {
        if (m_fd >= 0) ::close(m_fd);
        // Without a commit the partial file is removed; after a commit it has been renamed to the
        // target, so nothing is unlinked.
        if (!m_committed) ::unlink(m_path.c_str());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            // EINTR retries the same bytes; a short write leaves the rest for the next round of
            // the loop.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw ftp::Failure(table_file_text::cannotWrite(m_path, systemReason(errno)));
            bytes.remove_prefix(size_t(n));
        }
    }

    /// Gives the file its time (when it falls in 1980 to 2107) and puts it in the target's place.
    void commit(std::optional<int64_t> modified) {
        // UTIME_OMIT leaves the access time as it is, so only the modification time is set; a time
        // outside the range keeps the one the writes gave.
        if (modified && *modified >= kFirstTime && *modified < kEndTime) {
            const timespec times[2] = {{0, UTIME_OMIT}, {time_t(*modified), 0}};
            ::futimens(m_fd, times);
        }
        // fsync runs before close so the data reaches the disk before the rename; the sync error
        // wins over the close error, and m_fd is reset either way so the destructor never closes
        // it twice.
        const int syncError = ::fsync(m_fd) == 0 ? 0 : errno;
        const int closeError = ::close(m_fd) == 0 ? 0 : errno;
        m_fd = -1;
        if (const int error = syncError ? syncError : closeError)
            throw ftp::Failure(table_file_text::cannotWrite(m_path, systemReason(error)));
        // A failed rename leaves m_committed false, so the destructor still removes the part file.
        if (::rename(m_path.c_str(), m_target.c_str()) != 0)
            throw ftp::Failure(table_file_text::cannotCreate(m_target, systemReason(errno)));
        m_committed = true;
    }

private:
    // 1980-01-01 and 2108-01-01, in seconds since 1970 (UTC).
    static constexpr int64_t kFirstTime = 315532800;
    static constexpr int64_t kEndTime = 4354819200;

    std::string m_target;
    std::string m_path;
    int m_fd = -1;
    bool m_committed = false;
};

/// The client's events on the status bar and the upper progress bar. Sizes beyond the bar's range
/// are shown in larger steps.
class DownloadEvents : public ftp::Events {
public:
    explicit DownloadEvents(Feedback& feedback) : m_feedback(feedback) {}

    /// The size the listing gave for the file being fetched.
    void expect(int64_t size) { m_expected = size; }
    bool passive() const { return m_passive; }

    void connected() override { m_feedback.showStatus(ftp_text::kConnected); }
    void transferAborted() override { m_feedback.showStatus(ftp_text::kAborted); }
    void workBegin(std::optional<int64_t> announced) override {
        // A missing announced size falls back to the listing's size, and a negative one counts as
        // 0.
        const int64_t size = std::max<int64_t>(0, announced.value_or(m_expected));
        m_shift = 0;
        // The size is halved until it fits an int: for 5368709120 bytes one shift gives
        // 2684354560, still above INT_MAX 2147483647, two give 1342177280, so m_shift is 2 and
        // every progress value is divided by 4.
        while ((size >> m_shift) > INT_MAX)
            ++m_shift;
        m_feedback.setProgressRange(Feedback::Bar::Step, int(size >> m_shift));
        m_feedback.setProgress(Feedback::Bar::Step, 0);
    }
    void work(int64_t bytes) override {
        // The clamp keeps the bar value within an int if more bytes arrive than the size
        // announced.
        m_feedback.setProgress(Feedback::Bar::Step, int(std::min<int64_t>(bytes >> m_shift, INT_MAX)));
    }
    void workEnd() override { m_feedback.setProgress(Feedback::Bar::Step, 0); }
    void passiveMode(ftp::PassiveReason why) override {
        // Either reason sets the flag the result reports; the reason only chooses the status text.
        m_passive = true;
        m_feedback.showStatus(why == ftp::PassiveReason::PortRefused ? ftp_text::kPortRefused
                                                                     : ftp_text::kNoDataConnection);
    }

private:
    Feedback& m_feedback;
    int64_t m_expected = 0;
    int m_shift = 0;
    bool m_passive = false;
};

class Download {
public:
    Download(ftp::Client& client, DownloadEvents& events, Feedback& feedback)
        : m_client(client), m_events(events), m_feedback(feedback) {
        CivilTime ignored;
        // Only the date part of today is kept; it is passed to every listing request.
        decodeDateTime(localToday(), m_today, ignored);
    }

    int received() const { return m_received; }

    /// One log of one day: the packet log (packet true) or the host log.
    void fetch(const RemoteLogSet& set, bool packet, DateTime day) {
        const std::string& folder = packet ? set.local.path : set.local.hostPath;
        const std::string& fileTemplate = packet ? set.local.mask : set.local.hostMask;
        const std::string remote = nativePath(expandFileTemplate(set.remotePath + "\\" + fileTemplate, day));
        // The search status appears even for sets that then turn out to have no local folder or
        // template.
        m_feedback.showStatus(ftp_text::kSearching + remote);
        m_feedback.pumpNow();
        // A set without a local folder or template has no place for the file.
        if (folder.empty() || fileTemplate.empty()) return;
        const std::string local = localLogName(folder, fileTemplate, day);
        createFolderOf(local);

        const LocalFile have = localFile(local);
        // Equal sizes end the fetch without a listing; a missing local file has size 0, so a
        // zero-byte remote file also counts as the same and is not fetched. The same-size status
        // is shown for packet logs only.
        if (const auto remoteSize = m_client.size(remote); remoteSize && *remoteSize == have.size) {
            if (packet) m_feedback.showStatus(ftp_text::sameSize(remote));
            return;
        }
        const ftp::ListingSummary listing = m_client.list(remote, m_today);
        // Only a listing of exactly one plain file goes on; none, several or a folder is passed
        // over without a message.
        if (listing.entries != 1 || !listing.first || listing.first->directory) return;
        const ftp::ListingEntry& entry = *listing.first;
        if (entry.sizeTooLarge) throw ftp::Failure(std::string(kRangeCheckText) + ": " + remote);
        // This second comparison uses the listing's size, which decides the case where SIZE gave
        // no answer.
        if (!have.exists || have.size != entry.size) downloadLogFile(remote, local, entry);
        m_feedback.setProgress(Feedback::Bar::Step, 0);
    }

private:
    void downloadLogFile(const std::string& remote, const std::string& local,
                         const ftp::ListingEntry& entry) {
        m_feedback.showStatus(ftp_text::kLoading + remote);
        m_client.setType(ftp::TransferType::Binary);
        m_events.expect(entry.size);
        PartFile part(local);
        // A retrieval that does not end Complete returns without a commit, so the PartFile
        // destructor removes the partial file and the received count stays unchanged.
        if (m_client.retrieve(remote, [&part](std::string_view bytes) { part.write(bytes); }) !=
            ftp::Retrieval::Complete)
            return;
        part.commit(entry.modified);
        ++m_received;
    }

    ftp::Client& m_client;
    DownloadEvents& m_events;
    Feedback& m_feedback;
    CivilDate m_today;
    int m_received = 0;
};

} // namespace

FtpDownloadResult runFtpDownload(const FtpAccess& access, const std::vector<RemoteLogSet>& sets,
                                 Period period, Feedback& feedback, const ftp::Limits& limits) {
    FtpDownloadResult result;
    feedback.setStopFlag(false);
    feedback.showStatus(ftp_text::kConnecting);

    DownloadEvents events(feedback);
    std::optional<ftp::Client> client;
    int64_t port = 0;
    // The port must parse as a decimal from 1 to 65535; host and user are checked only when the
    // port passes, so at most one settings problem is reported.
    if (!parseDecimalInt(access.port, port) || port < 1 || port > 65535) {
        result.settingsProblem = FtpSettingsProblem::Port;
        result.failure = ftp_text::kBadPort;
    } else if (access.host.empty() || access.user.empty()) {
        result.settingsProblem = FtpSettingsProblem::HostOrUser;
        result.failure = ftp_text::kMissingAccess;
    }

    // The client and the download exist only when the settings pass; the end of the function tests
    // them before disconnecting and counting.
    std::optional<Download> download;
    if (result.settingsProblem == FtpSettingsProblem::None) {
        try {
            client.emplace(feedback, events, limits);
            download.emplace(*client, events, feedback);
            client->connectAndLogin(access.host, uint16_t(port), access.user, access.password);
            // Both ends are counted: a first and last day a week apart give 8 steps for the period
            // bar.
            const double days = std::nearbyint(period.last - period.first + 1);
            for (const RemoteLogSet& set : sets) {
                if (set.remotePath.empty()) continue;
                // Each set starts in ASCII mode; downloadLogFile switches to binary before each
                // transfer.
                client->setType(ftp::TransferType::Ascii);
                feedback.setProgressRange(Feedback::Bar::Period, days > 0 ? int(days) : 0);
                int position = 0;
                for (DateTime day = period.first; !(period.last < day); day += 1) {
                    // Each day fetches the packet log, then the host log, checking the stop flag
                    // after each one.
                    for (bool packet : {true, false}) {
                        download->fetch(set, packet, day);
                        if (feedback.stopRequested()) throw ftp::Stopped();
                    }
                    feedback.setProgress(Feedback::Bar::Period, ++position);
                }
                // A relative rPath of the next set is read from the root.
                client->changeDirectory("/");
                feedback.setProgress(Feedback::Bar::Period, 0);
            }
        } catch (const ftp::Stopped&) {
            result.stopped = true;
        } catch (const ftp::Failure& e) {
            result.failure = e.what();
        }
    }
    // A stop with no failure gets the stopped status, also when the flag went up after the last
    // check; a failure keeps its own text.
    if (feedback.stopRequested() && !result.failure) {
        result.stopped = true;
        feedback.showStatus(ftp_text::kStopped);
    }

    feedback.setProgress(Feedback::Bar::Step, 0);
    feedback.setProgress(Feedback::Bar::Period, 0);
    // Disconnects on every path that created a client, including after a failure or a stop.
    if (client) client->disconnect();
    result.receivedFiles = download ? download->received() : 0;
    result.passive = events.passive();
    result.statusText = ftp_text::kFinished + std::to_string(result.receivedFiles);
    feedback.showStatus(result.statusText);
    // The stop flag is raised only after the final status, as the last step of every path through
    // the download.
    feedback.setStopFlag(true);
    return result;
}

} // namespace vdx
