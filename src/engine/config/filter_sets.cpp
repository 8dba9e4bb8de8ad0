#include "filter_sets.h"

#include "platform/file_io.h"
#include "tables/codepage.h"
#include "tables/schemas.h"
#include "tables/utf8.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace vdx {

// --- filter-set table -----------------------------------------------------------------------------

FilterSets::FilterSets(RecordTable& filters, RecordTable& prices) : m_filters(filters), m_prices(prices) {}

void FilterSets::installHooks() {
    m_filters.setBeforeStore([this](RecordTable& t) { beforeFilterStored(t); });
    m_filters.setAfterStore([this](RecordTable&) { afterFilterStored(); });
    m_filters.setCurrentChanged([this](RecordTable& t) { filterBecameCurrent(t); });
    m_filters.setSaveTest(filterSaveRecord);
    m_filters.setSettleHook([this](RecordTable& t) { settleLoadedIds(t); });
    m_prices.setBeforeStore([this](RecordTable& t) { beforePriceStored(t); });
}

void FilterSets::initIdCounter() {
    int64_t highest = 0;
    for (RowId r = 0; r < m_filters.storedRows(); ++r)
        if (!m_filters.isNullAt(r, FilterField::ID))
            highest = std::max(highest, m_filters.intAt(r, FilterField::ID));
    m_idCounter = highest;
}

void FilterSets::beforeFilterStored(RecordTable& filters) {
    // Rows loaded in bulk get their IDs when the load ends, once every ID they bring is known.
    if (!filters.loadingInBulk() && (filters.isNull(FilterField::ID) || filters.asInt(FilterField::ID) == 0))
        filters.setField(FilterField::ID, Cell::integer(++m_idCounter));
    if (m_currencyStep) m_currencyStep(filters);
}

void FilterSets::settleLoadedIds(RecordTable& filters) {
    const RowId rows = RowId(filters.storedRows());
    auto idAt = [&](RowId r) {
        return filters.isNullAt(r, FilterField::ID) ? 0 : filters.intAt(r, FilterField::ID);
    };
    int64_t highest = m_idCounter;
    std::unordered_set<int64_t> used; // every ID a row brings or is given
    for (RowId r = 0; r < rows; ++r) {
        highest = std::max(highest, idAt(r));
        used.insert(idAt(r));
    }
    // Past the largest 32-bit ID, the smallest positive ones nobody uses.
    int64_t freeFrom = 0;
    auto freshId = [&] {
        if (highest < std::numeric_limits<int32_t>::max()) return ++highest;
        while (used.count(++freeFrom))
            ;
        return freeFrom;
    };
    // In storing order, a row keeps the first use of its ID; an empty, 0 or repeated ID becomes
    // the next one above the highest, so that no row is lost and no price period changes owner.
    std::unordered_set<int64_t> kept;
    for (RowId r = 0; r < rows; ++r) {
        const int64_t id = idAt(r);
        if (id != 0 && kept.insert(id).second) continue;
        const int64_t fresh = freshId();
        used.insert(fresh);
        filters.setStoredValue(r, FilterField::ID, Cell::integer(fresh));
    }
    m_idCounter = std::max(m_idCounter, std::min<int64_t>(highest, std::numeric_limits<int32_t>::max()));
}

void FilterSets::afterFilterStored() {
    if (m_prices.isOpen() && m_coverageCheck) m_coverageCheck();
}

void FilterSets::filterBecameCurrent(RecordTable& filters) {
    if (m_currentStep) m_currentStep(filters);
    if (!m_prices.isOpen()) return;
    narrowPrices();
    if (m_coverageCheck) m_coverageCheck();
}

void FilterSets::beforePriceStored(RecordTable& prices) {
    if (!prices.isNull(PriceField::IDFilter) && prices.asInt(PriceField::IDFilter) != 0) return;
    // With no current filter set the row keeps what it has.
    const Cell id = m_filters.cell(FilterField::ID);
    if (!id.isNull()) prices.setField(PriceField::IDFilter, id);
}

int FilterSets::currentId() const {
    return int(m_filters.asInt(FilterField::ID));
}

void FilterSets::narrowPrices() {
    if (!m_prices.isOpen()) return;
    const Cell id = Cell::integer(currentId());
    m_prices.setKeyRange({id}, {id});
}

LogSource FilterSets::currentLogSource() const {
    LogSource s;
    s.name = m_filters.asText(FilterField::Name);
    s.path = m_filters.asText(FilterField::Path);
    s.mask = m_filters.asText(FilterField::Mask);
    s.hostPath = m_filters.asText(FilterField::HostPath);
    s.hostMask = m_filters.asText(FilterField::HostMask);
    return s;
}

bool isSingleFileSet(std::string_view name, std::string_view path, std::string_view mask) {
    if (name.size() != path.size() + 1 + mask.size()) return false;
    auto same = [](char a, char b) { return a == b || ((a == '\\' || a == '/') && (b == '\\' || b == '/')); };
    auto sameText = [&](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), same);
    };
    return sameText(name.substr(0, path.size()), path) && same(name[path.size()], '\\') &&
           sameText(name.substr(path.size() + 1), mask);
}

bool filterSaveRecord(const RecordTable& filters, RowId row) {
    return !isSingleFileSet(filters.textAt(row, FilterField::Name), filters.textAt(row, FilterField::Path),
                            filters.textAt(row, FilterField::Mask));
}

// --- template paths and address ranges -------------------------------------------------------------

namespace {

bool isPathSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isDriveColon(std::string_view path, size_t i) {
    return i == 1 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// Position of the last "\", "/" or drive colon, or npos.
size_t lastDelimiter(std::string_view path) {
    for (size_t i = path.size(); i-- > 0;)
        if (isPathSeparator(path[i]) || isDriveColon(path, i)) return i;
    return std::string_view::npos;
}

// The folder part of a path that has a delimiter at pos: the text before a trailing separator, but a
// root ("\", "C:\", the "\\" of a network name) and a drive ("C:") keep their delimiter.
std::string_view folderPart(std::string_view path, size_t pos) {
    const bool keep = pos == 0 || !isPathSeparator(path[pos]) || isPathSeparator(path[pos - 1]) ||
                      isDriveColon(path, pos - 1);
    return path.substr(0, keep ? pos + 1 : pos);
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// The text up to and including the first ".", or nothing when there is none.
std::string_view octetHead(std::string_view s) {
    const size_t dot = s.find('.');
    return dot == std::string_view::npos ? std::string_view() : s.substr(0, dot + 1);
}

} // namespace

TemplatePath splitTemplatePath(std::string_view path) {
    std::string_view folder = path;
    size_t templateStart = path.size(); // the template is path.substr(templateStart)
    while (folder.find('%') != std::string_view::npos) {
        const size_t pos = lastDelimiter(folder);
        if (pos == std::string_view::npos) { // a bare template: no folder left
            templateStart = 0;
            folder = {};
            break;
        }
        const std::string_view rest = folderPart(folder, pos);
        if (rest.size() >= folder.size()) break; // nothing left to cut ("C:" followed by nothing)
        templateStart = pos + 1;
        folder = rest;
    }
    TemplatePath out;
    out.folder.assign(folder);
    if (templateStart < path.size()) out.fileTemplate.assign(path.substr(templateStart));
    return out;
}

std::string rangeToMask(std::string_view range) {
    const size_t comma = range.find(',');
    std::string_view first = comma == std::string_view::npos ? std::string_view() : range.substr(0, comma);
    std::string_view second = comma == std::string_view::npos ? range : range.substr(comma + 1);
    first = trimBlanks(first);
    second = trimBlanks(utf8::firstChars(second, 15));
    std::string mask;
    do {
        const std::string_view a = octetHead(first), b = octetHead(second);
        mask += a == b ? a : std::string_view("*.");
        first.remove_prefix(a.size());
        second.remove_prefix(b.size());
    } while (second.find('.') != std::string_view::npos);
    mask += first == second ? first : std::string_view("*");
    return mask;
}

// --- configuration import -----------------------------------------------------------------------

namespace {

// The elements of the configuration that the import reads, and nothing else: the LAT and Filter
// children of the root, the children of a Filter that are read (the first of each name), and the
// two read children of its HostHeaderLogging. A file of millions of other elements costs no more
// than its reading.
struct ConfigElement {
    std::string name;
    std::string text; // the character data directly inside the element
    bool holdsElements = false;
    std::vector<ConfigElement> children;

    const ConfigElement* child(std::string_view childName) const {
        for (const ConfigElement& c : children)
            if (c.name == childName) return &c;
        return nullptr;
    }
};

// Raised when a child that is read holds elements instead of text.
struct NotTextElement {};

// The text of an element: its character data, the empty text when it has none.
const std::string& textOf(const ConfigElement& e) {
    if (e.holdsElements) throw NotTextElement{};
    return e.text;
}

// The text of the named child; a missing child reads as the empty text.
std::string childText(const ConfigElement& parent, std::string_view name) {
    const ConfigElement* c = parent.child(name);
    return c ? textOf(*c) : std::string();
}

// Whether an element below a kept parent is one the import reads.
bool isReadElement(int depth, std::string_view parent, std::string_view name) {
    static constexpr std::array<std::string_view, 9> kFilterChildren{
        "PackLogEnable",  "PackLogDest",       "Name",      "PackLogFilenameTemplate",
        "PackLogDbTable", "HostHeaderLogging", "HhLogDest", "HhLogFilenameTemplate",
        "HhLogDbTable"};
    switch (depth) {
    case 1:
        return name == "LAT" || name == "Filter";
    case 2:
        return parent == "Filter" &&
               std::find(kFilterChildren.begin(), kFilterChildren.end(), name) != kFilterChildren.end();
    case 3:
        return parent == "HostHeaderLogging" && (name == "FileTemplate" || name == "DbTable");
    default:
        return false;
    }
}

// The packet-logging switch of a Filter: PackLogEnable, else PackLogDest.
const ConfigElement* enablingChild(const ConfigElement& filter) {
    const ConfigElement* enabled = filter.child("PackLogEnable");
    return enabled ? enabled : filter.child("PackLogDest");
}

// Whether a complete child of the root does anything when the import reaches it: sets the local
// range, adds a filter set, or ends the import.
bool takesEffect(const ConfigElement& e) {
    if (e.name == "LAT") return !e.holdsElements && !e.text.empty();
    const ConfigElement* enabled = enablingChild(e);
    return enabled && (enabled->holdsElements || enabled->text == "1");
}

// Counts the attributes of each start tag as the bytes stream past, so that a file whose elements
// carry more attributes than any configuration does is refused before the XML reader, which
// compares every pair of an element's attributes, spends time on it. Comments, character data
// sections, processing instructions and declarations are passed over as the reader passes them.
class AttributeGuard {
public:
    static constexpr int kMaxAttributes = 256;

    /// False once a tag had too many attributes.
    bool feed(std::string_view bytes) {
        for (const char c : bytes)
            if (!step(c)) return false;
        return true;
    }

private:
    enum class State : uint8_t { Text, Open, Bang, BangDash, Comment, CData, Instruction, Declaration, Tag };

    bool step(char c) {
        switch (m_state) {
        case State::Text:
            if (c == '<') m_state = State::Open;
            return true;
        case State::Open:
            if (c == '!') {
                m_state = State::Bang;
            } else if (c == '?') {
                m_state = State::Instruction;
                m_run = 0;
            } else if (m_declarations > 0) {
                ++m_declarations; // a nested markup declaration
                m_state = State::Declaration;
            } else {
                m_state = State::Tag;
                m_quote = 0;
                m_attributes = 0;
            }
            return true;
        case State::Bang:
            if (c == '-') {
                m_state = State::BangDash;
            } else if (c == '[') {
                m_state = State::CData;
                m_run = 0;
            } else {
                ++m_declarations;
                m_state = State::Declaration;
                m_quote = 0;
            }
            return true;
        case State::BangDash:
            m_state = State::Comment;
            m_run = 0;
            return true;
        case State::Comment: // ends with "-->"
            if (c == '>' && m_run >= 2) afterMarkup();
            m_run = c == '-' ? m_run + 1 : 0;
            return true;
        case State::CData: // ends with "]]>"
            if (c == '>' && m_run >= 2) afterMarkup();
            m_run = c == ']' ? m_run + 1 : 0;
            return true;
        case State::Instruction: // ends with "?>"
            if (c == '>' && m_run >= 1) afterMarkup();
            m_run = c == '?' ? 1 : 0;
            return true;
        case State::Declaration:
            if (m_quote) {
                if (c == m_quote) m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (c == '<') {
                m_state = State::Open;
            } else if (c == '>' && --m_declarations == 0) {
                m_state = State::Text;
            }
            return true;
        case State::Tag:
            if (m_quote) {
                if (c == m_quote) m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (c == '=') {
                return ++m_attributes <= kMaxAttributes;
            } else if (c == '>') {
                m_state = State::Text;
            }
            return true;
        }
        return true;
    }
    void afterMarkup() { m_state = m_declarations > 0 ? State::Declaration : State::Text; }

    State m_state = State::Text;
    char m_quote = 0;
    int m_run = 0;
    int m_attributes = 0;
    int m_declarations = 0; // open markup declarations (a DOCTYPE and those inside it)
};

std::string positionText(const QXmlStreamReader& reader) {
    return " (строка " + std::to_string(reader.lineNumber()) + ", позиция " +
           std::to_string(reader.columnNumber()) + ")";
}

// The encoding named by the XML declaration at the start of single-byte text, or empty.
std::string declaredEncoding(std::string_view text) {
    if (!text.starts_with("<?xml")) return {};
    const std::string_view decl = text.substr(0, text.find("?>"));
    const size_t key = decl.find("encoding");
    if (key == std::string_view::npos) return {};
    size_t i = key + 8;
    while (i < decl.size() &&
           (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n' || decl[i] == '='))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
    const size_t end = decl.find(decl[i], i + 1);
    if (end == std::string_view::npos) return {};
    return std::string(decl.substr(i + 1, end - i - 1));
}

bool namesCp1251(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    static constexpr std::array kNames{"windows-1251", "cp1251", "x-cp1251", "win-1251", "cp-1251"};
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// Keeps what the import reads of the elements the XML reader hands over.
class ConfigCollector {
public:
    explicit ConfigCollector(ConfigElement& root) : m_root(root) {}

    bool haveRoot() const { return m_haveRoot; }

    void take(const QXmlStreamReader& reader) {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement:
            start(reader.qualifiedName());
            break;
        case QXmlStreamReader::EndElement:
            end();
            break;
        case QXmlStreamReader::Characters:
            // The text of a Filter itself is never read.
            if (m_depth >= 1 && m_open.back() && !(m_depth == 1 && m_open.back()->name == "Filter")) {
                const QByteArray utf8 = reader.text().toUtf8();
                m_open.back()->text.append(utf8.constData(), size_t(utf8.size()));
            }
            break;
        default:
            break;
        }
    }

private:
    void start(QStringView qualifiedName) {
        const QByteArray name = qualifiedName.toUtf8();
        const std::string_view nameView(name.constData(), size_t(name.size()));
        if (++m_depth == 0) {
            m_root.name.assign(nameView);
            m_open.push_back(&m_root);
            m_haveRoot = true;
            return;
        }
        ConfigElement* parent = m_open.back();
        ConfigElement* kept = nullptr;
        if (parent) {
            parent->holdsElements = true;
            // Of the children below a Filter only the first of each name is read.
            if (isReadElement(m_depth, parent->name, nameView) &&
                (m_depth == 1 || !parent->child(nameView))) {
                kept = &parent->children.emplace_back();
                kept->name.assign(nameView);
            }
        }
        m_open.push_back(kept);
    }

    void end() {
        ConfigElement* closed = m_open.back();
        m_open.pop_back();
        if (m_depth-- == 1 && closed) {
            // A child of the root that does nothing is dropped; of LAT elements following each other
            // only the last one that sets the range counts.
            std::vector<ConfigElement>& children = m_root.children;
            if (!takesEffect(*closed)) {
                children.pop_back();
            } else if (closed->name == "LAT" && children.size() >= 2 &&
                       children[children.size() - 2].name == "LAT") {
                children[children.size() - 2] = std::move(children.back());
                children.pop_back();
            }
        }
    }

    ConfigElement& m_root;
    std::vector<ConfigElement*> m_open; // from the root down to the current element; null: not kept
    int m_depth = -1;                   // of the current element; the root is 0
    bool m_haveRoot = false;
};

// Reads the configuration from fd as a stream; on success root holds what the import reads,
// otherwise the message to show is returned.
std::string parseConfiguration(int fd, const std::string& file, ConfigElement& root) {
    QXmlStreamReader reader;
    ConfigCollector collector(root);
    AttributeGuard guard;
    bool first = true;
    bool decodeHere = false;
    uint64_t total = 0;
    std::vector<char> buf(size_t(1) << 16);
    for (;;) {
        while (!reader.atEnd()) {
            reader.readNext();
            collector.take(reader);
        }
        if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError) break;
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return import_text::kCannotOpen + std::to_string(errno) + ")";
        }
        if (n == 0) break;
        total += uint64_t(n);
        if (total > kMaxImportBytes)
            return import_text::kCannotOpen + file + ": " +
                   FileBytes::reasonOf(FileBytes::Status::TooLarge, 0, kMaxImportBytes) + ")";
        const std::string_view chunk(buf.data(), size_t(n));
        if (!guard.feed(chunk))
            return import_text::tooManyAttributes(AttributeGuard::kMaxAttributes) + positionText(reader);
        if (first) {
            first = false;
            const std::string encoding = declaredEncoding(chunk);
            // Qt built without a converter for the code page: the text is decoded here, and a
            // decoded text makes the reader ignore the declared encoding.
            decodeHere =
                !encoding.empty() && namesCp1251(encoding) && !QStringDecoder(encoding.c_str()).isValid();
        }
        if (decodeHere) {
            const std::string utf8 = cp1251ToUtf8(chunk);
            reader.addData(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        } else {
            reader.addData(QByteArray(chunk.data(), qsizetype(chunk.size())));
        }
    }
    if (reader.hasError()) return reader.errorString().toStdString() + positionText(reader);
    if (!collector.haveRoot()) return "Документ не содержит корневого элемента";
    return {};
}

void setText(RecordTable& t, int f, const std::string& text) {
    if (text.empty())
        t.setNull(f);
    else
        t.setField(f, Cell::text(text));
}

// Stores one filter set from a Filter element whose packet logging is on.
void storeFilterSet(const ConfigElement& filter, RecordTable& filters) {
    filters.insertRow();
    setText(filters, FilterField::Name, childText(filter, "Name"));
    std::string path = childText(filter, "PackLogFilenameTemplate");
    setText(filters, FilterField::DB, childText(filter, "PackLogDbTable"));
    std::string hostPath;
    if (const ConfigElement* host = filter.child("HostHeaderLogging")) {
        hostPath = childText(*host, "FileTemplate");
        setText(filters, FilterField::HostDB, childText(*host, "DbTable"));
    } else if (childText(filter, "HhLogDest") == "1") {
        hostPath = childText(filter, "HhLogFilenameTemplate");
        setText(filters, FilterField::HostDB, childText(filter, "HhLogDbTable"));
    }
    const TemplatePath packets = splitTemplatePath(path);
    const TemplatePath hosts = splitTemplatePath(hostPath);
    setText(filters, FilterField::Path, packets.folder);
    setText(filters, FilterField::Mask, packets.fileTemplate);
    setText(filters, FilterField::HostPath, hosts.folder);
    setText(filters, FilterField::HostMask, hosts.fileTemplate);
    filters.postRow();
}

} // namespace

ImportResult importServiceConfiguration(const std::string& file, RecordTable& filters, std::string& lat) {
    ImportResult result;
    int error = 0;
    const int fd = openRegularFile(file, error);
    if (fd < 0) {
        result.error = import_text::kCannotOpen +
                       (error != 0 ? std::to_string(error)
                                   : file + ": " + FileBytes::reasonOf(FileBytes::Status::NotRegular)) +
                       ")";
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && uint64_t(st.st_size) > kMaxImportBytes) {
        ::close(fd);
        result.error = import_text::kCannotOpen + file + ": " +
                       FileBytes::reasonOf(FileBytes::Status::TooLarge, 0, kMaxImportBytes) + ")";
        return result;
    }
    ConfigElement root;
    result.error = parseConfiguration(fd, file, root);
    ::close(fd);
    if (!result.error.empty()) return result;

    try {
        if (filters.state() != RecordTable::EditState::Browse) filters.postRow();
        // The new sets get their IDs above the highest when the load ends, as one sort in all.
        RecordTable::BulkLoad bulk(filters);
        for (const ConfigElement& e : root.children) {
            if (e.name == "LAT") {
                if (e.holdsElements || e.text.empty()) continue; // not a text-only element
                lat = rangeToMask(e.text);
                result.latSet = true;
            } else if (e.name == "Filter") {
                const ConfigElement* enabled = enablingChild(e);
                if (!enabled || textOf(*enabled) != "1") continue;
                storeFilterSet(e, filters);
                result.added.push_back(filters.asText(FilterField::Name));
            }
        }
    } catch (const NotTextElement&) {
        if (filters.state() != RecordTable::EditState::Browse) filters.cancelRow();
        result.error = import_text::kNotSingleTextNode;
    } catch (const StoreError& e) {
        if (filters.state() != RecordTable::EditState::Browse) filters.cancelRow();
        result.error = e.text();
    }
    return result;
}

} // namespace vdx
