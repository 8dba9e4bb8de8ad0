#pragma once

#include "tables/text_error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vdx {

/// A write to an ini file that the file system refused; text() is the text shown to the user,
/// "Не могу записать в <path>".
class IniWriteError : public TextError {
public:
    explicit IniWriteError(const std::string& path);
};

/// An ini-style text file with the behaviour of the classic profile functions:
///
/// - a line "[name]" opens a section, "key=value" lines below it hold its values;
/// - section and key names are compared without regard to letter case (Latin and Cyrillic) and
///   without their surrounding blanks;
/// - a value is the text after the first "=" with surrounding blanks removed, at most
///   kMaxValueChars characters (blanks at the cut removed as well);
/// - of sections or keys that appear twice, the first one is read; erasing removes them all;
/// - every write reads the file again and changes only the keys and sections it names, so that
///   keys and sections another program or a hand added meanwhile survive; it holds the lock of the
///   file's folder (FolderLock) from that reading to the replacement of the whole file at once (a
///   temporary file renamed over it), and a failed write leaves the file and this object as they
///   were;
/// - only a regular file of at most kMaxBytes is read; anything else is reported, and is not
///   written over;
/// - comments, blank lines and lines of no known form survive writes; a new key goes after the
///   last key of its section, a new section to the end of the file.
///
/// The file is Windows-1251 text; names and values are UTF-8 here. A missing file reads as empty.
class IniFile {
public:
    static constexpr size_t kMaxValueChars = 2047;
    static constexpr uint64_t kMaxBytes = uint64_t(64) << 20;

    IniFile() = default;

    /// Reads the file; later writes go to path. A missing file reads as empty. A file that cannot be
    /// read (no regular file, too large, no access) reads as empty too, and the text to show is
    /// returned ("Не могу прочитать <path>. <reason>").
    std::optional<std::string> load(const std::string& path);
    /// The file that writes go to, without reading it.
    void setPath(std::string path) { m_path = std::move(path); }
    const std::string& path() const { return m_path; }

    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    /// Decimal, or hexadecimal after "$" or "0x", optionally signed; anything else gives fallback.
    int readInt(std::string_view section, std::string_view key, int fallback) const;
    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    /// Section names in file order, each name once (as first written), empty names left out.
    std::vector<std::string> sectionNames() const;
    /// Key names of a section in file order, each once.
    std::vector<std::string> keyNames(std::string_view section) const;

    /// Replaces the key's value or adds the key. Line breaks in names and value become blanks.
    /// Throws IniWriteError when the file cannot be written.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInt(std::string_view section, std::string_view key, int value);
    /// Removes every section of that name with all its lines. Throws IniWriteError.
    void eraseSection(std::string_view section);
    /// Removes every line of that key in the section. Throws IniWriteError.
    void deleteKey(std::string_view section, std::string_view key);

    /// Reads the file again, runs changes made through this object on what it holds now, and puts
    /// them into the file with one write, all under the folder's lock. When that write fails, or
    /// changes throws, the file and this object stay as they were before.
    void writeTogether(const std::function<void()>& changes);

    /// The file's text as it would be written (UTF-8, CR LF line ends).
    std::string text() const;

private:
    struct Line {
        std::string text;   // the whole line, UTF-8, without its line break
        std::string key;    // key lines: the key as written, blanks removed; empty otherwise
        size_t valueAt = 0; // key lines: where the text after "=" starts
        bool dead = false;  // deleted; left in place so that positions stay valid
    };
    struct Section {
        std::string name;   // as written, blanks removed; the lines before the first section have none
        std::string header; // the header line as written; empty for the leading lines
        bool dead = false;
        std::vector<Line> lines;
        size_t keyEnd = 0; // one past the last key line: where a new key goes
        std::unordered_map<std::string, std::vector<size_t>> keys; // folded key → its lines
    };
    struct Content {
        std::vector<Section> sections;
        std::unordered_map<std::string, std::vector<size_t>> index; // folded name → its sections
    };

    static void addLine(Section& section, std::string text);
    static Content parse(std::string_view bytes);
    const Section* findSection(std::string_view name) const;
    Section* findSection(std::string_view name);
    static const Line* findKey(const Section& section, std::string_view key);
    Section& sectionForWrite(std::string_view name);
    void save(const std::string& target) const;

    std::string m_path;
    Content m_content;
    int m_batchDepth = 0;
    bool m_batchDirty = false;
};

/// Reads a profile integer: optional sign, then decimal digits or "$"/"0x" and hexadecimal digits
/// (up to 32 bits, so "$FFFFFFFF" is -1). Empty text and anything else gives no value.
std::optional<int> parseProfileInt(std::string_view text);

} // namespace vdx
