#include "filter_sets.h"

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
#include <unistd.h>

namespace vdx {

// --- filter-set table -----------------------------------------------------------------------------

FilterSets::FilterSets(RecordTable& filters, RecordTable& prices) : m_filters(filters), m_prices(prices) {}

void FilterSets::installHooks() {
    m_filters.setBeforeStore([this](RecordTable& t) { beforeFilterStored(t); });
    m_filters.setAfterStore([this](RecordTable&) { afterFilterStored(); });
    m_filters.setCurrentChanged([this](RecordTable& t) { filterBecameCurrent(t); });
    m_filters.setSaveTest(filterSaveRecord);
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
    if (filters.isNull(FilterField::ID) || filters.asInt(FilterField::ID) == 0)
        filters.setField(FilterField::ID, Cell::integer(++m_idCounter));
    if (m_currencyStep) m_currencyStep(filters);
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

// The elements of the configuration as far down as the import reads them: the children of the root,
// their children, and the children of those (FileTemplate under HostHeaderLogging).
constexpr int kKeptDepth = 3;

struct ConfigElement {
    std::string name;
    std::string text; // the character data directly inside the element
    bool holdsElements = false;
    std::vector<ConfigElement> children; // kept above kKeptDepth only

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

struct ReadOutcome {
    QByteArray bytes;
    int error = 0;
};

ReadOutcome readWholeFile(const std::string& file) {
    ReadOutcome out;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = errno; // a folder opens but cannot be read
            break;
        }
        out.bytes.append(buf, qsizetype(n));
    }
    ::close(fd);
    return out;
}

// The encoding named by the XML declaration at the start of single-byte text, or empty.
std::string declaredEncoding(const QByteArray& bytes) {
    const std::string_view text(bytes.constData(), size_t(bytes.size()));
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

std::string positionText(const QXmlStreamReader& reader) {
    return " (строка " + std::to_string(reader.lineNumber()) + ", позиция " +
           std::to_string(reader.columnNumber()) + ")";
}

// Reads the whole document; on success root holds the root element, otherwise the parser's message
// is returned.
std::string parseConfiguration(const QByteArray& bytes, ConfigElement& root) {
    QXmlStreamReader reader;
    const std::string encoding = declaredEncoding(bytes);
    if (!encoding.empty() && namesCp1251(encoding) && !QStringDecoder(encoding.c_str()).isValid()) {
        // Qt built without a converter for the code page: decode it here; a decoded text makes the
        // reader ignore the declared encoding.
        const std::string utf8 = cp1251ToUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
        reader.addData(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    } else {
        reader.addData(bytes);
    }

    std::vector<ConfigElement*> open; // the kept elements from the root down to the current one
    int depth = -1;                   // of the current element; the root is 0
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 0) {
                root.name = reader.qualifiedName().toString().toStdString();
                open.push_back(&root);
                haveRoot = true;
            } else if (depth <= kKeptDepth) {
                ConfigElement* parent = open.back();
                parent->holdsElements = true;
                parent->children.emplace_back();
                parent->children.back().name = reader.qualifiedName().toString().toStdString();
                open.push_back(&parent->children.back());
            } else if (depth == kKeptDepth + 1) {
                open.back()->holdsElements = true;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth <= kKeptDepth) open.pop_back();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth >= 1 && depth <= kKeptDepth)
                open.back()->text += reader.text().toString().toStdString();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) return reader.errorString().toStdString() + positionText(reader);
    if (!haveRoot) return "Документ не содержит корневого элемента";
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
    const ReadOutcome read = readWholeFile(file);
    if (read.error != 0) {
        result.error = import_text::kCannotOpen + std::to_string(read.error) + ")";
        return result;
    }
    ConfigElement root;
    result.error = parseConfiguration(read.bytes, root);
    if (!result.error.empty()) return result;

    try {
        if (filters.state() != RecordTable::EditState::Browse) filters.postRow();
        for (const ConfigElement& e : root.children) {
            if (e.name == "LAT") {
                if (e.holdsElements || e.text.empty()) continue; // not a text-only element
                lat = rangeToMask(e.text);
                result.latSet = true;
            } else if (e.name == "Filter") {
                const ConfigElement* enabled = e.child("PackLogEnable");
                if (!enabled) enabled = e.child("PackLogDest");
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
        result.error = e.what();
    }
    return result;
}

} // namespace vdx
