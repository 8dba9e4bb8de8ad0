/*
 * Defines the five kinds of traffic rule, builds their names, and matches log cells against
 * wildcard masks. Masks are upper-cased and allow "*" and "?". A mask is compiled by FieldMask
 * according to the field it tests. Address masks become per-octet state-set tables walked over the
 * four octets of an address. Port masks become a 65536-bit table, and text masks are matched
 * directly. Rules keeps the settings' rule list, rebuilds the compiled list after every edit, and
 * uses it for row acceptance and cell colouring. Names of removed rules wait in m_erase until
 * store passes them on.
 */
#include "rules.h"

#include "config/ini_file.h"
#include "tables/schemas.h"
#include "tables/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>

namespace vdx {
namespace {

// Indexed by the numeric rule type. Each kind has its caption, the name prefix (with a trailing
// blank), the field it tests, and the field it mirrors onto. Protocol mirrors onto itself.
constexpr std::array<RuleKind, kRuleKindCount> kKinds{{
    {"IP источника", "IPSrc ", LogField::Src_IP, LogField::Dst_IP},
    {"Порт источника", "PortSrc ", LogField::Src_port, LogField::Dst_port},
    {"IP назначения", "IPDst ", LogField::Dst_IP, LogField::Src_IP},
    {"Порт назначения", "PortDst ", LogField::Dst_port, LogField::Src_port},
    {"Протокол", "Proto ", LogField::Proto, LogField::Proto},
}};

// Dotted text is at most 15 characters long ("255.255.255.255").
constexpr size_t kLongestAddressText = 15;

// Upper case of the letters the analyser's texts can hold: Latin and Cyrillic.
constexpr char32_t upper(char32_t c) {
    // Only Latin and Cyrillic lower-case letters move. Every other code point, digits and "*" and
    // "?" included, is returned unchanged.
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20; // а..я
    if (c >= 0x450 && c <= 0x45F) return c - 0x50; // ѐ..џ
    if (c == 0x491) return 0x490;                  // ґ
    return c;
}

// Decodes the UTF-8 text and upper-cases each code point, so that a mask can be compared one code
// point at a time.
std::u32string upperCodePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out.push_back(upper(utf8::next(s, i)));
    return out;
}

// The whole text against an upper-cased mask. A "*" remembers where it stood; on a mismatch the
// last "*" takes one more character and matching resumes after it.
bool matchUpperMask(std::string_view text, std::u32string_view mask) {
    // The text stays as UTF-8 and is decoded and upper-cased one code point at a time. Only the
    // mask is upper-cased in advance.
    size_t ti = 0;
    size_t mi = 0;
    size_t star = std::u32string_view::npos;
    size_t starText = 0;
    while (ti < text.size()) {
        if (mi < mask.size() && mask[mi] == U'*') {
            star = mi++;
            starText = ti;
            continue;
        }
        size_t next = ti;
        const char32_t c = upper(utf8::next(text, next));
        if (mi < mask.size() && (mask[mi] == U'?' || mask[mi] == c)) {
            ++mi;
            ti = next;
        } else if (star != std::u32string_view::npos) {
            mi = star + 1;
            // Moves the remembered text position one code point past where the last "*" started,
            // so that "*" absorbs one more character before matching resumes.
            utf8::next(text, starText);
            ti = starText;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the text, so "AB*" accepts "AB".
    while (mi < mask.size() && mask[mi] == U'*')
        ++mi;
    return mi == mask.size();
}

// ASCII digits of a number into buf; returns the text.
std::string_view decimal(char (&buf)[24], int64_t v) {
    // 24 bytes hold any int64_t, sign included. Only ports and octets are passed here.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return {buf, size_t(r.ptr - buf)};
}

} // namespace

bool wildcardMatch(std::string_view text, std::string_view mask) {
    return matchUpperMask(text, upperCodePoints(mask));
}

const RuleKind* ruleKind(int type) {
    if (type < 0 || type >= kRuleKindCount) return nullptr;
    return &kKinds[size_t(type)];
}

std::string ruleMatchText(const RecordTable& log, RowId row, int field) {
    switch (field) {
    case LogField::Src_IP:
    case LogField::Dst_IP:
        return formatAddress(log.intAt(row, field));
    case LogField::Src_port:
    case LogField::Dst_port: {
        char buf[24];
        return std::string(decimal(buf, log.intAt(row, field)));
    }
    default:
        return std::string(log.textAt(row, field));
    }
}

// --- names and texts ------------------------------------------------------------------------------

std::string ruleBaseName(int type, std::string_view value) {
    const RuleKind* kind = ruleKind(type);
    if (!kind) return {};
    std::string name = kind->namePrefix;
    name += value;
    return name;
}

std::string ruleName(int type, std::string_view value, bool show) {
    std::string name = ruleBaseName(type, value);
    name += show ? " show" : " hide";
    return name;
}

// Each rule title ends in " show" or " hide", so stripping five code points leaves the base name:
// "IPSrc 10.* show" gives "IPSrc 10.*". Continuation bytes have the form 10xxxxxx.
std::string_view ruleNameStem(std::string_view name) {
    // Five characters, not bytes: a title read from the file may end in a Cyrillic letter.
    size_t end = name.size();
    for (int n = 0; n < 5 && end > 0; ++n) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
    }
    return name.substr(0, end);
}

std::string replaceRuleQuestion(std::string_view baseName) {
    std::string q = "Название \"";
    q += baseName;
    q += "\" уже существует!\r\nОбновить?";
    return q;
}

int ruleType(const Settings::Rule& rule) {
    // An unparsable type, or a number with no kind, yields -1, and recompile skips such rules.
    const std::optional<int> type = parseProfileInt(rule.Type);
    return type && ruleKind(*type) ? *type : -1;
}

std::optional<int> ruleColour(const Settings::Rule& rule) {
    const std::optional<int> colour = parseProfileInt(rule.Color);
    // -1 means no colour, just as an unparsable value does.
    if (!colour || *colour == -1) return std::nullopt;
    return colour;
}

bool ruleTicked(const Settings::Rule& rule) {
    // Only exactly "1" ticks a rule, whereas ruleShows treats anything but "0" as show.
    return rule.Checked == "1";
}

bool ruleShows(const Settings::Rule& rule) {
    return rule.Show != "0";
}

// --- FieldMask ----------------------------------------------------------------------------------

FieldMask::FieldMask(Kind kind, std::string_view mask) : m_kind(kind), m_mask(upperCodePoints(mask)) {
    // Text masks need no compiling; matchesText uses m_mask directly.
    if (m_kind == Kind::Address) compileAddress();
    if (m_kind == Kind::Port) compilePort();
}

void FieldMask::compileAddress() {
    // A run of "*" acts as one; with at most 15 other characters the mask fits 32 positions.
    std::u32string mask;
    size_t literals = 0;
    for (char32_t c : m_mask) {
        if (c == U'*' && !mask.empty() && mask.back() == U'*') continue;
        if (c != U'*') ++literals;
        mask.push_back(c);
    }
    // A mask made only of stars, or an empty mask, is the one that matches an empty text.
    // matchesAddress uses this for address 0.
    m_matchesEmpty = literals == 0;
    // More than 15 literal characters cannot match any dotted address, so m_states 0 marks a mask
    // that never matches.
    if (literals > kLongestAddressText) {
        m_states = 0;
        return;
    }
    // After runs of "*" collapse, at most 16 stars lie between 15 literals, so n ≤ 31. The n + 1
    // states, accept included, fit one uint32_t.
    const int n = static_cast<int>(mask.size());
    m_states = n + 1;

    // A "*" at position i lets position i also count as position i + 1.
    const auto close = [&](uint32_t set) {
        for (int i = 0; i < n; ++i)
            if ((set >> i & 1u) && mask[size_t(i)] == U'*') set |= 1u << (i + 1);
        return set;
    };
    const auto step = [&](uint32_t set, char32_t c) {
        uint32_t next = 0;
        for (int i = 0; i < n; ++i) {
            if (!(set >> i & 1u)) continue;
            const char32_t m = mask[size_t(i)];
            if (m == U'*')
                next |= 1u << i;
            else if (m == U'?' || m == c)
                next |= 1u << (i + 1);
        }
        return close(next);
    };

    // The start set already includes the states reachable by skipping leading stars.
    m_start = close(1u);
    m_accept = 1u << n;
    // Indexed as octet * m_states + state. m_octet holds the state set after the octet's digits,
    // and m_octetDot holds it after the digits and a following ".".
    m_octet.assign(size_t(256) * size_t(m_states), 0);
    m_octetDot.assign(size_t(256) * size_t(m_states), 0);
    for (int octet = 0; octet < 256; ++octet) {
        char buf[24];
        const std::string_view digits = decimal(buf, octet);
        for (int state = 0; state < m_states; ++state) {
            // Stepping is done state by state, so a set's successor is the union of its members'.
            uint32_t set = 1u << state;
            for (char c : digits)
                set = step(set, char32_t(c));
            const size_t at = size_t(octet) * size_t(m_states) + size_t(state);
            m_octet[at] = set;
            m_octetDot[at] = step(set, U'.');
        }
    }
}

void FieldMask::compilePort() {
    // 1024 words of 64 bits, one bit per port. Each port's decimal text is tried once against the
    // mask.
    m_ports.assign(65536 / 64, 0);
    for (int port = 0; port < 65536; ++port) {
        char buf[24];
        if (matchUpperMask(decimal(buf, port), m_mask))
            m_ports[size_t(port) >> 6] |= uint64_t(1) << (port & 63);
    }
}

bool FieldMask::matchesAddress(Address address) const {
    const uint32_t v = static_cast<uint32_t>(address);
    if (v == 0) return m_matchesEmpty;
    if (m_states == 0) return false;
    // Advances a state set by one octet as the union of the table rows of its member states. Each
    // loop pass clears the lowest set bit.
    const auto advance = [this](const std::vector<uint32_t>& table, uint32_t octet, uint32_t set) {
        const uint32_t* row = table.data() + size_t(octet) * size_t(m_states);
        uint32_t next = 0;
        for (; set; set &= set - 1)
            next |= row[std::countr_zero(set)];
        return next;
    };
    uint32_t set = advance(m_octetDot, v >> 24, m_start);
    if (!set) return false;
    set = advance(m_octetDot, (v >> 16) & 0xFF, set);
    if (!set) return false;
    set = advance(m_octetDot, (v >> 8) & 0xFF, set);
    if (!set) return false;
    set = advance(m_octet, v & 0xFF, set);
    return (set & m_accept) != 0;
}

bool FieldMask::matchesPort(int64_t port) const {
    // The table is empty for masks that were not compiled as ports, so such a mask never matches a
    // port.
    if (port < 0 || port > 65535 || m_ports.empty()) return false;
    return (m_ports[size_t(port) >> 6] >> (port & 63) & 1u) != 0;
}

bool FieldMask::matchesText(std::string_view text) const {
    return matchUpperMask(text, m_mask);
}

// --- Rules --------------------------------------------------------------------------------------

void Rules::load(const Settings& s) {
    m_list = s.rules;
    recompile();
}

void Rules::store(Settings& s) {
    s.rules = m_list;
    // Moves each erased title into the settings' erase list unless it is already there. m_erase is
    // then emptied, so a second store adds nothing.
    for (std::string& name : m_erase)
        if (std::find(s.sectionsToErase.begin(), s.sectionsToErase.end(), name) == s.sectionsToErase.end())
            s.sectionsToErase.push_back(std::move(name));
    m_erase.clear();
}

Rules::EditResult Rules::addOrUpdate(std::string_view value, int type, int colour, bool show,
                                     const std::function<bool(const std::string&)>& confirm) {
    // An empty value or an unknown type changes nothing.
    if (value.empty() || !ruleKind(type)) return {};
    const std::string base = ruleBaseName(type, value);
    size_t place = m_list.size();
    EditOutcome outcome = EditOutcome::Added;
    for (size_t i = 0; i < m_list.size(); ++i) {
        // Only the first rule whose base name matches is considered. A decline, or a missing
        // confirm callback, leaves the list unchanged.
        if (ruleNameStem(m_list[i].title) != base) continue;
        if (!confirm || !confirm(replaceRuleQuestion(base))) return {EditOutcome::Declined, -1};
        m_list.erase(m_list.begin() + std::ptrdiff_t(i));
        place = i;
        outcome = EditOutcome::Replaced;
        break;
    }
    Settings::Rule rule;
    rule.title = base + (show ? " show" : " hide");
    rule.Value = std::string(value);
    rule.Type = std::to_string(type);
    rule.Color = colourText(colour);
    rule.Checked = "1";
    rule.Show = show ? "1" : "0";
    // A replaced rule takes its old place, and a new rule goes at the end. The new rule is always
    // ticked.
    m_list.insert(m_list.begin() + std::ptrdiff_t(place), std::move(rule));
    recompile();
    return {outcome, static_cast<int>(place)};
}

bool Rules::remove(int index) {
    if (index < 0 || index >= size()) return false;
    // The title is kept so that store can erase the rule's section from the saved settings.
    m_erase.push_back(m_list[size_t(index)].title);
    m_list.erase(m_list.begin() + index);
    recompile();
    return true;
}

void Rules::setTicked(int index, bool ticked) {
    if (index < 0 || index >= size()) return;
    m_list[size_t(index)].Checked = ticked ? "1" : "0";
    recompile();
}

void Rules::toggleTicked(int index) {
    if (index < 0 || index >= size()) return;
    setTicked(index, !ruleTicked(m_list[size_t(index)]));
}

bool Rules::anyTicked() const {
    return std::any_of(m_list.begin(), m_list.end(), [](const Settings::Rule& r) { return ruleTicked(r); });
}

void Rules::recompile() {
    // Only ticked rules with a known type are compiled. m_hiding holds the indices, into
    // m_compiled, of the rules that hide.
    m_compiled.clear();
    m_hiding.clear();
    for (const Settings::Rule& rule : m_list) {
        if (!ruleTicked(rule)) continue;
        const int type = ruleType(rule);
        const RuleKind* kind = ruleKind(type);
        if (!kind) continue;
        Compiled c;
        const FieldMask::Kind maskKind =
            kind->field == LogField::Proto                                         ? FieldMask::Kind::Text
            : (kind->field == LogField::Src_IP || kind->field == LogField::Dst_IP) ? FieldMask::Kind::Address
                                                                                   : FieldMask::Kind::Port;
        c.mask = FieldMask(maskKind, rule.Value);
        c.field = kind->field;
        c.mirroredField = kind->mirroredField;
        c.show = ruleShows(rule);
        if (const std::optional<int> colour = ruleColour(rule)) {
            c.hasColour = true;
            c.colour = *colour;
        }
        if (!c.show) m_hiding.push_back(static_cast<uint32_t>(m_compiled.size()));
        m_compiled.push_back(std::move(c));
    }
}

bool Rules::accepts(const RecordTable& log, RowId row) const {
    // With no active rule, every row is accepted unless the "only" switch requires a match.
    if (m_compiled.empty()) return !m_switches.only;
    // Matching every rule includes matching a hiding one.
    if (m_switches.all && !m_hiding.empty()) return false;
    // With neither switch set, a row is hidden only when a hiding rule matches it.
    if (!m_switches.only && !m_switches.all) {
        for (uint32_t i : m_hiding)
            if (matches(m_compiled[i], log, row)) return false;
        return true;
    }
    bool any = false;
    for (const Compiled& rule : m_compiled) {
        if (matches(rule, log, row)) {
            if (!rule.show) return false;
            any = true;
        } else if (m_switches.all) {
            return false;
        }
    }
    // With "all" set, reaching here means every rule matched. With only "only" set, at least one
    // show rule must have matched.
    return any || !m_switches.only;
}

std::optional<int> Rules::cellColour(const RecordTable& log, RowId row, int field) const {
    std::optional<int> colour;
    // Every matching coloured rule overwrites the colour, so the last one in list order wins. With
    // "mirror" set, an IP or port rule also colours the opposite field: a source rule colours the
    // destination.
    for (const Compiled& rule : m_compiled) {
        if (!rule.hasColour) continue;
        const bool own = field == rule.field;
        const bool mirrored = m_switches.mirror && field == rule.mirroredField;
        if ((own || mirrored) && rule.mask.matches(log, row, field)) colour = rule.colour;
    }
    return colour;
}

} // namespace vdx
