#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vdx {

class IniFile;
class RecordTable;

/// Section names of the settings file that are not rules.
namespace ini_section {
inline constexpr const char* kMain = "Main";
inline constexpr const char* kCopyToBuffer = "CopyToBuffer";
inline constexpr const char* kHostNames = "HostNames"; ///< old host-name list, read once and erased
inline constexpr const char* kFilters = "Filters";     ///< old filter-set list, read once and erased
} // namespace ini_section

/// The number of columns of the summary grids: the largest day-count column position.
inline constexpr int kSummaryGridColumns = 6;

/// Every option of the settings file with its default, named as its key. At run time these are
/// the values of the options dialog's controls; the file is only the store between runs.
struct Settings {
    // --- section Main ----------------------------------------------------------------------------
    bool AutoRulez = false;
    bool OnlyRulez = false;
    bool ShowRulez = true;
    bool AbsRulez = true;
    bool MirrorRulez = true;
    bool ShowHints = false;
    int PozCountDay = 2; ///< 1 .. kSummaryGridColumns
    bool AutoSave = true;
    int FormatSum = 0; ///< 0 bytes, 1 kilobytes, 2 megabytes
    bool SavePoz = true;
    int GrafColorRecv = 0x800080;
    int GrafColorSend = 0x800000;
    std::string GrafFontName = "Tahoma";
    int GrafFontSize = 8; ///< 5 .. 12
    bool GrafShowValue = false;
    std::string UserCurrency;
    std::string FTPUser;
    /// The password edit's text: the scrambled text as read, or a password typed since.
    std::string FTPPass;
    /// The scrambled password as last read from or written to the file.
    std::string storedPassword;
    std::string FTPHost;
    std::string FTPPort = "21"; ///< as typed; read back as a number
    int CPUsage = 10;           ///< 0 .. 10
    bool AutoFTP = false;
    int Resolv = 1; ///< 0 no host names, 1 names from the cache
    bool AddrFromHTTP = true;
    std::string LAT;
    std::string OneMb = "1048576";

    // Window geometry: written only by storeWindowGeometry.
    int SaveTop = 0;
    int SaveLeft = 0;
    int SaveHeight = 600;
    int SaveWidth = 802;
    int SaveSrcHeight = 120;
    int SaveFilterHeight = 80;
    int RulPozX = SaveLeft + SaveWidth; ///< rules window left: right of the main window
    int RulPozY = SaveTop;
    int RulHeight = SaveHeight;

    // --- section CopyToBuffer ----------------------------------------------------------------------
    struct CopyOptions {
        bool SRC = true;
        bool DST = true;
        bool OnlySel = false;
        bool Total = true;
        bool Format = false;
        bool operator==(const CopyOptions&) const = default;
    };
    CopyOptions CopyToBuffer;

    // --- rules -----------------------------------------------------------------------------------
    /// One rule as the file holds it. Value, Type and Color stay "not set" (the defaults) when
    /// their keys are missing; such values are not written back.
    struct Rule {
        static constexpr const char* kNoValue = "Error";
        static constexpr const char* kNoType = "-1";
        static constexpr const char* kNoColor = "-1";

        std::string title; ///< the section name: kind word, value, blank, "show" or "hide"
        std::string Value = kNoValue;
        std::string Type = kNoType;
        std::string Color = kNoColor;
        std::string Checked = "0";
        std::string Show = "1";
        bool operator==(const Rule&) const = default;
    };
    std::vector<Rule> rules;
    /// Sections to erase at the next write: deleted rules and rules renamed at reading.
    std::vector<std::string> sectionsToErase;

    bool operator==(const Settings&) const = default;
};

/// Reads every option into s, in the order the options dialog applies them:
/// - an empty, open filter-set table is filled from the old section Filters (FilterName1,
///   PackLogMask1, … Id1, then 2, … while FilterNameN exists) in one bulk load, so that the
///   table's own hooks give an Id that is 0 or used twice a fresh one; the first row becomes
///   current;
/// - an empty, open host-name table is filled from the old section HostNames (key the dotted
///   address, value the name, fromHttp false); the first row becomes current;
/// - every other section but Main and CopyToBuffer is a rule, in file order; a title with
///   neither "show" nor "hide" in it becomes title + " show" and the old section is listed for
///   erasure.
/// A row a table refuses (missing name, bad address) is left out. Either table may
/// be null. Returns true when a rule title was completed: the file is then due to be written.
bool readSettings(const IniFile& ini, Settings& s, RecordTable* filters, RecordTable* resolv,
                  int summaryColumns = kSummaryGridColumns);

/// Writes every option, the rules and the erasures in one replacement of the file:
/// erases the rule sections (those with a key Value), the Main keys FTPPath1, FTPPath2, … and the
/// old sections Filters and HostNames; writes the Main and CopyToBuffer keys (FTPPass only when
/// the password edit's text differs from the stored password: it is then scrambled and becomes
/// the stored password); writes the rules in list order, leaving out values not set; erases the
/// listed sections that no rule is named by, and empties the list.
/// Throws IniWriteError when the file cannot be written; the file then stays as it was.
void writeIniFile(IniFile& ini, Settings& s);

/// When SavePoz is on, writes SavePoz and the window geometry keys; otherwise writes nothing.
/// Throws IniWriteError.
void storeWindowGeometry(IniFile& ini, const Settings& s);

/// A colour as the file holds it: "$" and at least six uppercase hexadecimal digits.
std::string colourText(int colour);

/// Each byte (Windows-1251) of the password XOR the key, as two lowercase hexadecimal digits.
std::string scramblePassword(std::string_view password);
/// The reverse: pairs of hexadecimal digits (any case; a pair that is not one counts as 32),
/// a last single character ignored.
std::string unscramblePassword(std::string_view scrambled);

/// Where the rules window opens on a screen of the given size: a stored place off the screen
/// falls back to 10 (top, left) or 120 (height).
struct RulesWindowPlace {
    int left = 0;
    int top = 0;
    int height = 0;
};
RulesWindowPlace rulesWindowPlace(const Settings& s, int screenWidth, int screenHeight);

} // namespace vdx
