#pragma once

// Table files: the comma-separated text files in which the filter sets, price periods and host
// names live between runs. One reader and one writer serve every table; the tables differ only in
// their columns and in their save test.
//
// A file is Windows-1251 text. The first line names the columns by their titles; every following
// line is one row. Every non-null value is enclosed in double quotes, fields are separated by
// commas, and every line, the header included, ends with one more comma and CR LF:
//
//   "IDFilter","С","До","Стоимость 1 Мб",
//   "1","0:00:00","8:00:00","0.5",
//
// Texts carry percent escapes ("%%", "%0" for NUL, "%c" for CR, "%n" for LF) and doubled quotes;
// booleans are "True"/"False"; numbers and times use a fixed form ('.' as decimal point, no
// grouping, ':' between hours, minutes and seconds) whatever the user's regional settings.

#include "folder_lock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vdx {

class RecordTable;
struct TableSchema;

/// Failure texts of the table files.
namespace table_file_text {
std::string cannotOpen(const std::string& path, const std::string& reason);
std::string cannotCreate(const std::string& path, const std::string& reason);
std::string cannotWrite(const std::string& path, const std::string& reason);
std::string invalidInteger(const std::string& value, const std::string& column);
std::string invalidReal(const std::string& value, const std::string& column);
std::string invalidTime(const std::string& value);
std::string invalidDate(const std::string& value);
std::string invalidDateTime(const std::string& value);
/// A table file that was read in part (or not at all) is not saved over without a yes.
std::string readInPart(const std::string& path);
std::string readInPartQuestion(const std::string& path);
/// Where the file as read was kept.
std::string keptAs(const std::string& copy);
/// A table file another program changed since it was loaded is not saved over without a yes.
std::string changedElsewhere(const std::string& path);
std::string changedElsewhereQuestion(const std::string& path);
} // namespace table_file_text

/// Table files larger than this are refused rather than read.
inline constexpr uint64_t kMaxTableFileBytes = uint64_t(1) << 30;

/// Appends the rows of a table file to the table (opening the table when it is closed) and makes
/// the first row in the table's order current. Every row goes through insertRow/setField/postRow,
/// so the table's own hooks and checks apply to it as to a row typed by the user.
///
/// Only a regular file of at most kMaxTableFileBytes is read. Posting every row costs one sort of
/// the table in all (a bulk load, see RecordTable::BulkLoad).
///
/// Returns nothing when all went well or the file does not exist, else the text to show:
/// - the file exists but cannot be opened or read, or is no regular file or too large: the table
///   gets no rows;
/// - a value that does not convert for its column ends the file there: the rows before it stay,
///   the row holding the value and the rest of the file are left out;
/// - a row the table refuses to store (a required field empty, a duplicate key, a hook's failure)
///   is left out, and reading goes on with the next line, so that one bad row does not cost the
///   rows after it. The first such refusal is reported, followed on a new line by a conversion
///   failure when one ended the file.
std::optional<std::string> loadTableFile(RecordTable& table, const std::string& path);

/// Writes the visible rows of an open table that its save test accepts, in the table's current
/// order, to the table file at path. The file is first written in full to a temporary file beside
/// it (".XXXXXX.$$$" in place of the extension, a name no other writer uses) and flushed to disk;
/// only then does it take the table file's place, the previous table file becoming the backup
/// (".~cs") when backup is on. The table file is never absent, and a failure before that point
/// leaves it and its backup as they were. The data folder's lock is held meanwhile (waiting up to
/// kWriterLockWait for another program), and temporary files a killed writer left are removed.
///
/// Returns the failure text when the lock is not had or the temporary file cannot be created or
/// written. A closed table writes nothing. Failures of the backup step are not reported.
std::optional<std::string> saveTableFile(RecordTable& table, const std::string& path, bool backup);

/// The table files of one run: where they live, which tables are still persistent and which
/// have been saved, how each file stood when it was loaded, and the save sequence of the
/// application's exit.
///
/// A table file is saved over only when that loses nothing: when the file on disk is still the one
/// that was loaded, or when the table holds changes and the caller's question was answered yes.
/// A table whose file another program changed is left alone when nothing was changed here; so is
/// one whose file was read in part (or not at all). Without a question, such a save fails with a
/// text naming the file.
class TableFileStore {
public:
    /// What happens to a file that was read only in part.
    enum class PartialFilePolicy : uint8_t {
        /// It is not saved over (unless the question says yes): the command-line tool.
        Refuse,
        /// At loading, the file as read is kept under a name of its own ("name.~cs1", "~cs2" ...,
        /// never replacing an earlier copy) and the message says where; the table is then saved
        /// like any other: the window.
        KeepCopy,
    };
    /// Asks whether a file is to be saved over; the argument is the whole question.
    using OverwriteQuestion = std::function<bool(const std::string& question)>;

    /// What saving a table would do with its file as it now is on disk.
    enum class SaveStep : uint8_t {
        Write,               ///< the file is still as loaded (or the table was not loaded from it)
        Keep,                ///< leave the file: nothing to save was changed here
        AskChangedElsewhere, ///< changed here, and another program changed the file
        AskReadInPart,       ///< changed here, and the file was read in part
    };

    /// dataDir is the folder of the table files (normally "data" next to the executable).
    explicit TableFileStore(std::string dataDir);

    void setPartialFilePolicy(PartialFilePolicy policy) { m_partialPolicy = policy; }
    /// How long a save waits for another program to release the data folder; nullopt waits on.
    void setLockWait(std::optional<std::chrono::milliseconds> wait) { m_lockWait = wait; }

    const std::string& dataDir() const { return m_dataDir; }
    /// The table file of a schema: the bare name of its file name in the data folder
    /// ("data/filters.cs" gives dataDir + "/filters.cs"); empty for a schema without one.
    std::string pathOf(const TableSchema& schema) const;

    /// Opens the table and, when it is persistent, loads its table file and remembers how the file
    /// stood. Returns the text to show, as loadTableFile() does.
    std::optional<std::string> openTable(RecordTable& table);

    /// What saveTable() would do now (reads the file on disk).
    SaveStep saveStep(const RecordTable& table) const;

    /// Writes the table file of a table that is open, persistent and not saved yet in this run,
    /// with a backup, and marks it saved once the file is in place; does nothing otherwise. Holds
    /// the data folder's lock while it compares and writes. A file that is to be left (SaveStep
    /// Keep, or a question answered no) is not written, and the table counts as saved.
    std::optional<std::string> saveTable(RecordTable& table, const OverwriteQuestion& ask = {});

    /// The table step of the exit: lifts the price table's key range so that the prices of every
    /// filter set are written, then, holding the data folder's lock, saves the filter sets, the
    /// host names and the prices in that order, marking each one not persistent after its save.
    /// Stops at the first failure and returns its text; running it again passes over the tables
    /// already saved and tries the failed one again under the same path.
    std::optional<std::string> saveOnExit(RecordTable& filters, RecordTable& hosts, RecordTable& prices,
                                          const OverwriteQuestion& ask);

    bool isSaved(const RecordTable& table) const;
    /// False when the table's file was read in part or could not be read, and no copy was kept.
    bool readInFull(const RecordTable& table) const;
    /// A table is persistent while its schema says so and the exit sequence has not passed it.
    bool isPersistent(const RecordTable& table) const;
    void setPersistent(const RecordTable& table, bool persistent);

private:
    struct Marks {
        bool saved = false;
        std::optional<bool> persistent; ///< unset: as the schema says
        // How the file stood at loading.
        bool loaded = false;
        bool existed = false;
        bool complete = true;       ///< every row of the file came in (or a copy of it was kept)
        uint64_t fileDigest = 0;    ///< of the bytes read
        uint64_t contentDigest = 0; ///< of what the table would write right after loading
    };
    static constexpr int kMaxKeptCopies = 99;

    /// Writes bytes under the first free copy name of path; the name, or nothing.
    static std::optional<std::string> keepCopy(const std::string& path, std::string_view bytes);

    std::string m_dataDir;
    PartialFilePolicy m_partialPolicy = PartialFilePolicy::Refuse;
    std::optional<std::chrono::milliseconds> m_lockWait = kWriterLockWait;
    std::unordered_map<const RecordTable*, Marks> m_marks;
};

} // namespace vdx
