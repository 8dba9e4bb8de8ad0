#pragma once

#include "config/settings.h"
#include "tables/address.h"
#include "tables/record_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vdx {

/// True when the mask matches the whole text: "*" takes any run of characters (none included),
/// "?" exactly one, every other character matches itself without regard to letter case (Latin
/// and Cyrillic letters of UTF-8 text). An empty mask matches only the empty text.
bool wildcardMatch(std::string_view text, std::string_view mask);

/// What a rule type number stands for.
struct RuleKind {
    const char* caption;    ///< caption in the rule editor
    const char* namePrefix; ///< leads the rule name, blank included
    int field;              ///< the traffic field tested (LogField)
    int mirroredField;      ///< the field also tested when mirroring is on
};
inline constexpr int kRuleKindCount = 5;
/// The kind of type 0 (source address) to 4 (protocol); null for any other number.
const RuleKind* ruleKind(int type);

/// The text a rule's mask is matched against: addresses as dotted text (the address 0 as the
/// empty text), ports as plain decimal numbers (65535 too, not the word the grid shows), the
/// protocol as stored. The compiled masks below answer the same without building this text.
std::string ruleMatchText(const RecordTable& log, RowId row, int field);

// --- rule names and the texts of one rule ---------------------------------------------------------

/// The kind's prefix and the value: "IPSrc 10.0.0.*". Empty for a type outside 0..4.
std::string ruleBaseName(int type, std::string_view value);
/// The base name, a blank and "show" or "hide": "IPSrc 10.0.0.* show".
std::string ruleName(int type, std::string_view value, bool show);
/// A rule name without its last five characters (the blank and "show" or "hide").
std::string_view ruleNameStem(std::string_view name);
/// The question asked before a rule of the same base name is replaced.
std::string replaceRuleQuestion(std::string_view baseName);

/// The type number of a rule, or -1 when its Type text is not 0..4.
int ruleType(const Settings::Rule& rule);
/// The colour of a rule, or nothing when its Color text is not set or not a number.
std::optional<int> ruleColour(const Settings::Rule& rule);
/// A rule takes part when its Checked text is "1".
bool ruleTicked(const Settings::Rule& rule);
/// A matched record is hidden only when the Show text is "0".
bool ruleShows(const Settings::Rule& rule);

// --- compiled masks ---------------------------------------------------------------------------

/// A mask prepared for one kind of field, so that testing a record builds no text:
/// - addresses: the mask runs as a set of positions over the dotted text, one precomputed step
///   per octet (the digits of the octet and, for the first three, the dot after them);
/// - ports: the answer for each of the 65536 ports, computed once;
/// - texts: the mask upper-cased once, matched against the stored text as it is.
class FieldMask {
public:
    enum class Kind : uint8_t { Address, Port, Text };

    FieldMask() = default;
    FieldMask(Kind kind, std::string_view mask);

    Kind kind() const { return m_kind; }
    bool matchesAddress(Address address) const;
    bool matchesPort(int64_t port) const;
    bool matchesText(std::string_view text) const;
    /// Reads field f of the row as this mask's kind and matches it.
    bool matches(const RecordTable& log, RowId row, int f) const {
        switch (m_kind) {
        case Kind::Address:
            return matchesAddress(log.intAt(row, f));
        case Kind::Port:
            return matchesPort(log.intAt(row, f));
        case Kind::Text:
            return matchesText(log.textAt(row, f));
        }
        return false;
    }

private:
    void compileAddress();
    void compilePort();

    Kind m_kind = Kind::Text;
    std::u32string m_mask; // upper-cased code points

    // Address: bit i of a state set means "the first i mask characters are used up".
    int m_states = 0; // mask length + 1; 0 when no dotted text can match
    uint32_t m_start = 0;
    uint32_t m_accept = 0;
    bool m_matchesEmpty = false;      // the answer for the address 0 (empty text)
    std::vector<uint32_t> m_octet;    // [octet * m_states + state]: after the octet's digits
    std::vector<uint32_t> m_octetDot; // the same, then a dot

    // Port: one bit per port.
    std::vector<uint64_t> m_ports;
};

// --- the rule list ------------------------------------------------------------------------------

/// The rules window's boxes other than "use", read by every test.
struct RuleSwitches {
    bool only = false;  ///< a shown record must match at least one ticked rule
    bool mirror = true; ///< a rule also tests the opposite side of a record
    bool all = true;    ///< a shown record must match every ticked rule
    bool operator==(const RuleSwitches&) const = default;
};

/// The ordered rule list as texts (the settings file's form), the pending section erasures, and
/// the ticked rules compiled for the per-record verdict and the cell colouring. Every change of
/// the list recompiles; the switches are read at each test.
///
/// Rules whose Type is not 0..4 stay in the list and are written back, but take part in neither
/// the verdict nor the colouring. A ticked rule without a readable colour filters but colours
/// no cell.
class Rules {
public:
    // --- list ---------------------------------------------------------------------------------
    const std::vector<Settings::Rule>& list() const { return m_list; }
    int size() const { return static_cast<int>(m_list.size()); }
    /// Replaces the list by the settings' rules.
    void load(const Settings& s);
    /// Puts the list into the settings and hands over the pending erasures (added to
    /// s.sectionsToErase unless already there; this object then forgets them).
    void store(Settings& s);
    /// Names of sections to erase at the next write: deleted rules not yet handed over.
    const std::vector<std::string>& pendingErasures() const { return m_erase; }

    enum class EditOutcome : uint8_t {
        Ignored,  ///< empty value or no type chosen: nothing changed
        Added,    ///< a new rule at the end of the list
        Replaced, ///< a rule of the same base name was replaced at its place
        Declined, ///< a rule of the same base name exists and the user kept it
    };
    struct EditResult {
        EditOutcome outcome = EditOutcome::Ignored;
        int index = -1; ///< the new rule's place (Added, Replaced)
    };
    /// Adds a ticked rule named ruleName(type, value, show), or replaces the first rule whose
    /// name stem equals ruleBaseName(type, value) once confirm(replaceRuleQuestion(..)) agrees
    /// (without a confirm, an existing rule is kept).
    EditResult addOrUpdate(std::string_view value, int type, int colour, bool show,
                           const std::function<bool(const std::string& question)>& confirm);
    /// Removes a rule and lists its section for erasure; false for an index out of range.
    bool remove(int index);
    void setTicked(int index, bool ticked);
    void toggleTicked(int index);
    bool anyTicked() const;

    // --- switches -------------------------------------------------------------------------------
    void setSwitches(RuleSwitches switches) { m_switches = switches; }
    RuleSwitches switches() const { return m_switches; }

    // --- tests ----------------------------------------------------------------------------------
    /// The rules verdict for one traffic record: rejected when a matching rule hides it, or when
    /// "only" is on and no rule matches, or when "all" is on and some rule does not match.
    /// With no ticked rule it accepts unless "only" is on.
    bool accepts(const RecordTable& log, RowId row) const;
    /// The font colour of one cell of the traffic grid: the last ticked rule in list order that
    /// matches the cell's field (or, mirroring, its mirrored field) wins; nothing when none does.
    /// The "use" box does not matter here.
    std::optional<int> cellColour(const RecordTable& log, RowId row, int field) const;

private:
    struct Compiled {
        FieldMask mask;
        int field = 0;
        int mirroredField = 0;
        bool show = true;
        bool hasColour = false;
        int colour = 0;
    };

    bool matches(const Compiled& rule, const RecordTable& log, RowId row) const {
        if (rule.mask.matches(log, row, rule.field)) return true;
        return m_switches.mirror && rule.mirroredField != rule.field &&
               rule.mask.matches(log, row, rule.mirroredField);
    }
    void recompile();

    std::vector<Settings::Rule> m_list;
    std::vector<std::string> m_erase;
    RuleSwitches m_switches;

    std::vector<Compiled> m_compiled; // ticked rules of a known type, in list order
    std::vector<uint32_t> m_hiding;   // positions in m_compiled of the rules that hide
};

} // namespace vdx
