/*
 * Keeps an ini file as a list of sections, each holding its original lines, with an index from
 * folded key name to line positions and one from folded section name to section positions, so
 * reads take the first match and writes change single lines while everything else goes back as it
 * was. parse turns Windows-1251 bytes into this form, converting each line to UTF-8; text and save
 * turn it back. Every change runs inside writeTogether, which locks the file's folder, parses the
 * file afresh, applies the change and saves once, restoring the previous content if anything
 * throws. Deleted lines and sections are marked dead instead of removed, so stored positions stay
 * valid until the next parse.
 */
#include "ini_file.h"

#include "folder_lock.h"
#include "platform/file_io.h"
#include "tables/codepage.h"
#include "tables/text_fold.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vdx {
namespace {

// Line breaks are not blanks: parse has already split the text on CR and LF, so none remain inside
// a line.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

/// The lookup form of a section or key name.
std::string nameKey(std::string_view name) {
    // Both sides of every lookup go through this fold, so "[ Main ]" and "main" find the same
    // section.
    return foldCase(trimBlanks(name));
}

/// The first max characters of UTF-8 text.
std::string_view firstChars(std::string_view s, size_t max) {
    // Counts only lead bytes, since a UTF-8 continuation byte (10xxxxxx) never starts a character;
    // the cut lands before the lead byte of character max+1 and never splits a sequence. For "aбc"
    // (bytes 61 D0 B1 63) and max 2, chars reaches 2 at index 3 and "aб" is returned.
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue; // continuation byte
        if (chars == max) return s.substr(0, i);
        ++chars;
    }
    return s;
}

/// A name or value on one line: line breaks would split it into lines of other meanings.
std::string oneLine(std::string_view s) {
    // Each CR and each LF becomes one blank, so "a\r\nb" becomes "a  b".
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

/// The section name of a header line "[name]" (the last "]" closes it), or nothing.
std::optional<std::string_view> headerName(std::string_view line) {
    size_t b = 0;
    while (b < line.size() && isBlank(line[b]))
        ++b;
    if (b == line.size() || line[b] != '[') return std::nullopt;
    // Searching from the end lets a name contain "]": "[a]b]" gives "a]b". A line like "[abc" with
    // no closing bracket is no header; addLine keeps it as a plain line because it starts with
    // "[".
    const size_t close = line.rfind(']');
    if (close == std::string_view::npos || close <= b) return std::nullopt;
    return trimBlanks(line.substr(b + 1, close - b - 1));
}

// The file a write replaces: the target of a symbolic link, else the path itself.
std::string resolvedTarget(const std::string& path) {
    namespace fs = std::filesystem;
    // Errors go into ec instead of throwing; a link that cannot be resolved falls back to the path
    // itself.
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::canonical(path, ec);
        if (!ec) return resolved.string();
    }
    return path;
}

std::string folderOf(const std::string& path) {
    // A bare file name has an empty parent, so its lock is taken on ".", the current folder.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

} // namespace

IniWriteError::IniWriteError(const std::string& path) : TextError("Не могу записать в " + path) {}

// Accumulates digits in 64 bits and stops as soon as the value passes 0xFFFFFFFF, so no input can
// overflow. Decimal values must then fit int: "-2147483648" is accepted, "2147483648" is not.
// Hexadecimal keeps the 32-bit pattern and a minus negates that pattern: "-$1" gives bits
// 0xFFFFFFFF, read as -1.
std::optional<int> parseProfileInt(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-", "$" or "0x", gives no value; so does
    // empty text.
    if (i == s.size()) return std::nullopt;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal digits give the 32-bit pattern: $FFFFFFFF is -1.
        const uint32_t bits = negative ? uint32_t(0) - uint32_t(v) : uint32_t(v);
        return static_cast<int32_t>(bits);
    }
    if (negative) {
        if (v > 0x80000000ull) return std::nullopt;
        return static_cast<int>(-static_cast<int64_t>(v));
    }
    if (v > 0x7FFFFFFFull) return std::nullopt;
    return static_cast<int>(v);
}

// --- reading ------------------------------------------------------------------------------------

void IniFile::addLine(Section& section, std::string text) {
    // A line is a key line when its first non-blank character is neither ";" nor "[", it has an
    // "=", and the name before the first "=" is not blank; every other line is kept as text only.
    // Positions are appended in file order, so front() of a key's list is its first occurrence,
    // and keyEnd ends up just after the last key line.
    Line line;
    line.text = std::move(text);
    const std::string_view t = line.text;
    size_t b = 0;
    while (b < t.size() && isBlank(t[b]))
        ++b;
    const size_t eq = t.find('=');
    if (b < t.size() && t[b] != ';' && t[b] != '[' && eq != std::string_view::npos) {
        const std::string_view key = trimBlanks(t.substr(0, eq));
        if (!key.empty()) {
            line.key = std::string(key);
            line.valueAt = eq + 1;
            section.keys[foldCase(key)].push_back(section.lines.size());
            section.keyEnd = section.lines.size() + 1;
        }
    }
    section.lines.push_back(std::move(line));
}

std::optional<std::string> IniFile::load(const std::string& path) {
    // The path is set before reading, so writes go to it even when the read fails.
    m_path = path;
    const FileBytes file = readRegularFile(path, kMaxBytes);
    // On failure the content becomes an empty parse, one leading section with no lines, never what
    // an earlier load left.
    m_content = parse(file.ok() ? std::string_view(file.bytes) : std::string_view());
    if (file.ok() || file.status == FileBytes::Status::Missing) return std::nullopt;
    return "Не могу прочитать " + path + ". " + file.reason();
}

IniFile::Content IniFile::parse(std::string_view all) {
    Content content;
    // Section 0 holds the lines before any header; it has no name and is never put in the index.
    content.sections.emplace_back(); // the lines before the first section
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = pos;
        // A line ends at LF, at CR, or at CR LF taken as one break; a final break makes no empty
        // last line because the loop stops at the end of the bytes.
        while (end < all.size() && all[end] != '\n' && all[end] != '\r')
            ++end;
        std::string line = cp1251ToUtf8(all.substr(pos, end - pos));
        if (end < all.size() && all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n') ++end;
        pos = end + 1;

        if (const auto name = headerName(line)) {
            Section s;
            s.name = std::string(*name);
            s.header = std::move(line);
            // Every header gets an entry, so a name that occurs twice lists both sections in file
            // order and lookups use the first.
            content.index[foldCase(s.name)].push_back(content.sections.size());
            content.sections.push_back(std::move(s));
        } else {
            addLine(content.sections.back(), std::move(line));
        }
    }
    return content;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    // nameKey trims and folds the request the same way the index keys were made.
    const auto it = m_content.index.find(nameKey(name));
    if (it == m_content.index.end() || it->second.empty()) return nullptr;
    return &m_content.sections[it->second.front()];
}

IniFile::Section* IniFile::findSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Line* IniFile::findKey(const Section& section, std::string_view key) {
    const auto it = section.keys.find(nameKey(key));
    if (it == section.keys.end() || it->second.empty()) return nullptr;
    return &section.lines[it->second.front()];
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    const Section* s = findSection(section);
    const Line* line = s ? findKey(*s, key) : nullptr;
    if (!line) return std::string(fallback);
    // valueAt counts from the start of the stored line, so blanks before the key are part of the
    // offset.
    const std::string_view value = trimBlanks(std::string_view(line->text).substr(line->valueAt));
    // Blanks left at the cut go too, so that a value read and written back reads the same.
    return std::string(trimBlanks(firstChars(value, kMaxValueChars)));
}

int IniFile::readInt(std::string_view section, std::string_view key, int fallback) const {
    const Section* s = findSection(section);
    if (!s || !findKey(*s, key)) return fallback;
    // A missing key and text that parseProfileInt rejects both give fallback; "$10" reads as 16.
    return parseProfileInt(readString(section, key, {})).value_or(fallback);
}

bool IniFile::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    return s && findKey(*s, key);
}

std::vector<std::string> IniFile::sectionNames() const {
    std::vector<std::string> names;
    // Starting at 1 skips the leading lines. A section is listed only where it is the first of its
    // folded name, so "[Net]" followed by "[NET]" lists "Net" once.
    for (size_t i = 1; i < m_content.sections.size(); ++i) {
        const Section& s = m_content.sections[i];
        if (s.dead || s.name.empty()) continue;
        const auto it = m_content.index.find(foldCase(s.name));
        if (it != m_content.index.end() && !it->second.empty() && it->second.front() == i)
            names.push_back(s.name);
    }
    return names;
}

std::vector<std::string> IniFile::keyNames(std::string_view section) const {
    std::vector<std::string> names;
    const Section* s = findSection(section);
    if (!s) return names;
    for (size_t i = 0; i < s->lines.size(); ++i) {
        const Line& line = s->lines[i];
        if (line.dead || line.key.empty()) continue;
        const auto it = s->keys.find(foldCase(line.key));
        // Same rule as sectionNames: a repeated key is listed once, under the spelling of its
        // first line.
        if (it != s->keys.end() && !it->second.empty() && it->second.front() == i) names.push_back(line.key);
    }
    return names;
}

std::string IniFile::text() const {
    // Every line, the last included, ends with CR LF whatever the file used; dead sections and
    // lines are left out, and the leading section has no header line.
    std::string out;
    for (const Section& s : m_content.sections) {
        if (s.dead) continue;
        if (!s.header.empty()) {
            out += s.header;
            out += "\r\n";
        }
        for (const Line& line : s.lines) {
            if (line.dead) continue;
            out += line.text;
            out += "\r\n";
        }
    }
    return out;
}

// --- writing ------------------------------------------------------------------------------------

IniFile::Section& IniFile::sectionForWrite(std::string_view name) {
    // A section of that name already present takes the write, even one that is not the last.
    if (Section* s = findSection(name)) return *s;

    // Keep a blank line between the last section and the new one.
    for (size_t i = m_content.sections.size(); i-- > 0;) {
        Section& last = m_content.sections[i];
        if (last.dead) continue;
        const Line* lastLine = nullptr;
        for (size_t j = last.lines.size(); j-- > 0;)
            if (!last.lines[j].dead) {
                lastLine = &last.lines[j];
                break;
            }
        const bool blankEnd = lastLine ? trimBlanks(lastLine->text).empty() : last.header.empty();
        if (!blankEnd) addLine(last, std::string());
        break;
    }

    Section s;
    // The header is rebuilt from the trimmed name, so a request " Net " writes "[Net]".
    s.name = std::string(trimBlanks(name));
    s.header = "[" + s.name + "]";
    m_content.index[foldCase(s.name)].push_back(m_content.sections.size());
    m_content.sections.push_back(std::move(s));
    return m_content.sections.back();
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    // The section is trimmed later by sectionForWrite; the key is trimmed here so that an
    // all-blank key is dropped before any lock is taken or file read.
    const std::string sectionText = oneLine(section);
    const std::string keyText = oneLine(trimBlanks(key));
    if (keyText.empty()) return;
    const std::string valueText = oneLine(value);
    writeTogether([&] {
        Section& s = sectionForWrite(sectionText);
        const auto it = s.keys.find(foldCase(keyText));
        if (it != s.keys.end() && !it->second.empty()) {
            // The line keeps the key as the file spells it.
            Line& line = s.lines[it->second.front()];
            // Only the first line of the key changes, and its spacing around "=" is replaced by
            // the bare form key=value.
            line.text = line.key + "=" + valueText;
            line.valueAt = line.key.size() + 1;
        } else {
            // Lines after the last key are comments and blanks only, which no key list refers to.
            Line line;
            line.text = keyText + "=" + valueText;
            line.key = keyText;
            line.valueAt = keyText.size() + 1;
            s.lines.insert(s.lines.begin() + std::ptrdiff_t(s.keyEnd), std::move(line));
            // The new line sits at the old keyEnd, and the increment makes the next key go after
            // it, so keys added in one batch keep the order they were written in.
            s.keys[foldCase(keyText)].push_back(s.keyEnd);
            ++s.keyEnd;
        }
        // Marks the batch for saving; writeTogether skips the file write when no change set this.
        m_batchDirty = true;
    });
}

void IniFile::writeInt(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::eraseSection(std::string_view section) {
    writeTogether([&] {
        // Works on the whole index entry, so every section of that name is emptied and marked
        // dead. Removing the entry lets a later write in the same batch add a fresh section at the
        // end.
        const auto it = m_content.index.find(nameKey(section));
        if (it == m_content.index.end()) return;
        for (size_t i : it->second) {
            Section& s = m_content.sections[i];
            s.dead = true;
            s.lines.clear();
            s.keys.clear();
        }
        m_content.index.erase(it);
        m_batchDirty = true;
    });
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
    writeTogether([&] {
        // Only the first section of the name is searched; lines are marked dead rather than erased
        // so other keys' positions and keyEnd stay right.
        Section* s = findSection(section);
        if (!s) return;
        const auto it = s->keys.find(nameKey(key));
        if (it == s->keys.end()) return;
        for (size_t i : it->second)
            s->lines[i].dead = true;
        s->keys.erase(it);
        m_batchDirty = true;
    });
}

void IniFile::writeTogether(const std::function<void()>& changes) {
    // Inside a batch the change just runs on the content already loaded; only the outermost call
    // locks, reads and saves.
    if (m_batchDepth > 0) {
        changes();
        return;
    }
    // With no path there is nothing to lock or write.
    if (m_path.empty()) throw IniWriteError(m_path);
    const std::string target = resolvedTarget(m_path);
    // From the reading to the replacement no other writer comes between.
    const FolderLock lock(folderOf(target), kWriterLockWait);
    if (!lock.held()) throw IniWriteError(m_path);
    // A full copy, put back if reading, the changes or the save throws, so the object keeps what
    // it held before the call.
    Content before = m_content;
    m_batchDepth = 1;
    m_batchDirty = false;
    try {
        // What the file holds now, with whatever others wrote since it was read; a file that
        // cannot be read is not written over.
        const FileBytes file = readRegularFile(target, kMaxBytes);
        if (!file.ok() && file.status != FileBytes::Status::Missing) throw IniWriteError(m_path);
        m_content = parse(file.ok() ? std::string_view(file.bytes) : std::string_view());
        changes();
        m_batchDepth = 0;
        // When no change marked the batch dirty the file is left untouched. The lock is released
        // when lock leaves scope, after the save.
        if (m_batchDirty) save(target);
    } catch (...) {
        m_batchDepth = 0;
        m_content = std::move(before);
        throw;
    }
}

void IniFile::save(const std::string& target) const {
    // A file without any write permission is read-only, whoever runs the program.
    struct stat st {};
    // A missing file skips these checks and is created by the replacement.
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // Refuses anything that is not a regular file, a file with no write bit for anyone, and a file
    // this process may not write.
    if (exists && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        throw IniWriteError(m_path);
    // The folder's lock is held: a temporary file of this name is what a killed writer left.
    removeStaleTemporaries(target);
    // The UTF-8 text goes back to Windows-1251; a true result from replaceFile is taken as
    // failure.
    if (replaceFile(target, utf8ToCp1251(text()))) throw IniWriteError(m_path);
}

} // namespace vdx
