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

#include <optional>
#include <string>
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
/// The system's text for an errno value.
std::string systemReason(int error);
} // namespace table_file_text

/// Appends the rows of a table file to the table (opening the table when it is closed) and makes
/// the first row in the table's order current. Every row goes through insertRow/setField/postRow,
/// so the table's own hooks and checks apply to it as to a row typed by the user.
///
/// Returns nothing when all went well or the file does not exist, else the text to show:
/// - the file exists but cannot be opened or read: the table gets no rows;
/// - a value that does not convert for its column ends the file there: the rows before it stay,
///   the row holding the value and the rest of the file are left out;
/// - a row the table refuses to store (a required field empty, a duplicate key, a hook's failure)
///   is left out, and reading goes on with the next line, so that one bad row does not cost the
///   rows after it (the table file is written back from the table at exit). The first such
///   refusal is reported, followed on a new line by a conversion failure when one ended the file.
std::optional<std::string> loadTableFile(RecordTable& table, const std::string& path);

/// Writes the visible rows of an open table that its save test accepts, in the table's current
/// order, to the table file at path. The file is first written in full to a temporary file beside
/// it (".$$$" in place of the extension) and flushed to disk; only then does it take the table
/// file's place, the previous table file becoming the backup (".~cs") when backup is on. A failure
/// before that point leaves the table file and its backup as they were.
///
/// Returns the failure text when the temporary file cannot be created or written. A closed table
/// writes nothing. Failures of the backup and rename steps are not reported.
std::optional<std::string> saveTableFile(RecordTable& table, const std::string& path, bool backup);

/// The table files of one run: where they live, which tables are still persistent and which
/// have been saved, and the save sequence of the application's exit.
class TableFileStore {
public:
    /// dataDir is the folder of the table files (normally "data" next to the executable).
    explicit TableFileStore(std::string dataDir);

    const std::string& dataDir() const { return m_dataDir; }
    /// The table file of a schema: the bare name of its file name in the data folder
    /// ("data/filters.cs" gives dataDir + "/filters.cs"); empty for a schema without one.
    std::string pathOf(const TableSchema& schema) const;

    /// Opens the table and, when it is persistent, loads its table file.
    std::optional<std::string> openTable(RecordTable& table);

    /// Writes the table file of a table that is open, persistent and not saved yet in this run,
    /// with a backup, and marks it saved once the file is in place. Does nothing otherwise.
    std::optional<std::string> saveTable(RecordTable& table);

    /// The table step of the exit: lifts the price table's key range so that the prices of every
    /// filter set are written, then saves the filter sets, the host names and the prices in that
    /// order, marking each one not persistent after its save. Stops at the first failure and
    /// returns its text; running it again passes over the tables already saved and tries the
    /// failed one again under the same path.
    std::optional<std::string> saveOnExit(RecordTable& filters, RecordTable& hosts, RecordTable& prices);

    bool isSaved(const RecordTable& table) const;
    /// A table is persistent while its schema says so and the exit sequence has not passed it.
    bool isPersistent(const RecordTable& table) const;
    void setPersistent(const RecordTable& table, bool persistent);

private:
    struct Marks {
        bool saved = false;
        std::optional<bool> persistent; ///< unset: as the schema says
    };

    std::string m_dataDir;
    std::unordered_map<const RecordTable*, Marks> m_marks;
};

} // namespace vdx
