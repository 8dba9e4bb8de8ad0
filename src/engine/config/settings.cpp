/*
 * Moves Settings between the settings ini file and memory. readSettings takes each value from its
 * section with the default of a default-constructed Settings, clamps values a control limits,
 * fills empty filter and host-name tables once from the old Filters and HostNames sections, and
 * turns every other section into a rule. writeIniFile puts everything back inside one
 * writeTogether batch, so the file is read, changed and replaced once under the folder's lock;
 * storeWindowGeometry does the same for window places alone. The FTP password is kept in the file
 * as hex text of its bytes XORed with a fixed key, and is written only when it differs from what
 * was read.
 */
#include "settings.h"

#include "ini_file.h"
#include "tables/address.h"
#include "tables/codepage.h"
#include "tables/record_table.h"
#include "tables/schemas.h"
#include "tables/text_fold.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace vdx {
namespace {

using namespace ini_section;

// The byte pattern that scramblePassword and unscramblePassword both cycle through; changing it
// makes every stored password read back as other text.
constexpr std::string_view kPasswordKey = "sg0#duai@feboysi.qbu";

bool readFlag(const IniFile& ini, const char* section, const char* key, bool fallback) {
    // Any non-zero number is on; text that is not a number gives fallback.
    return ini.readInt(section, key, fallback ? 1 : 0) != 0;
}

/// A value the control holding it keeps inside its range.
int readLimited(const IniFile& ini, const char* key, int fallback, int low, int high) {
    // Out-of-range values are pulled to the nearest end: a GrafFontSize of 20 reads as 12.
    return std::clamp(ini.readInt(kMain, key, fallback), low, high);
}

const char* flagText(bool on) {
    return on ? "1" : "0";
}

bool isReservedSection(std::string_view name) {
    // compareFolded ignores letter case, so any spelling of the four fixed names counts.
    for (const char* reserved : {kMain, kCopyToBuffer, kHostNames, kFilters})
        if (compareFolded(name, reserved) == 0) return true;
    return false;
}

/// Fills an empty filter-set table from the numbered keys of the old section Filters.
void migrateFilters(const IniFile& ini, RecordTable& filters) {
    // Keys in the order of the fields they fill.
    static constexpr std::pair<const char*, int> kTextKeys[] = {
        {"FilterName", FilterField::Name},
        {"PackLogMask", FilterField::Mask},
        {"PackLogFilenameTemplate", FilterField::Path},
        {"PackLogDbTable", FilterField::DB},
        {"HostMask", FilterField::HostMask},
        {"HostFilenameTemplate", FilterField::HostPath},
        {"HostDbTable", FilterField::HostDB},
        {"FTPPath", FilterField::rPath},
    };
    // One bulk load: the IDs are settled when it ends, so that an Id of 0 or one used twice gets
    // a fresh one instead of costing its set.
    RecordTable::BulkLoad bulk(filters);
    // Numbering must be unbroken: with FilterName1, FilterName2 and FilterName4 only the first two
    // come over. Each row reads its keys with that number appended, e.g. PackLogMask2.
    for (int n = 1; ini.hasKey(kFilters, "FilterName" + std::to_string(n)); ++n) {
        const std::string number = std::to_string(n);
        try {
            filters.insertRow();
            for (const auto& [key, field] : kTextKeys) {
                // A missing or empty value leaves the field empty (null).
                const std::string value = ini.readString(kFilters, key + number, "");
                if (!value.empty()) filters.setField(field, Cell::text(value));
            }
            // A missing or non-numeric Id gives 0, left for the bulk load to replace.
            filters.setField(FilterField::ID, Cell::integer(ini.readInt(kFilters, "Id" + number, 0)));
            filters.postRow();
        } catch (const StoreError&) {
            filters.cancelRow(); // a row a hook refused: the rest still come over
        }
    }
    bulk.finish();
    // Leaves the cursor on the first row once loading ends.
    filters.moveFirst();
}

/// Fills an empty host-name table from the old section HostNames.
void migrateHostNames(const IniFile& ini, RecordTable& resolv) {
    RecordTable::BulkLoad bulk(resolv);
    // Each key of HostNames is an address and its value the host name; keys that do not parse as
    // an address and empty names are skipped, and every row is marked as not from HTTP.
    for (const std::string& key : ini.keyNames(kHostNames)) {
        Address ip = 0;
        if (parseAddress(key, ip) != ConvError::None) continue;
        const std::string name = ini.readString(kHostNames, key, "");
        if (name.empty()) continue;
        try {
            resolv.insertRow();
            resolv.setField(ResolvField::IP, Cell::integer(ip));
            resolv.setField(ResolvField::HostName, Cell::text(name));
            resolv.setField(ResolvField::fromHttp, Cell::boolean(false));
            resolv.postRow();
        } catch (const StoreError&) {
            resolv.cancelRow();
        }
    }
    bulk.finish();
    resolv.moveFirst();
}

bool hasShowOrHide(std::string_view title) {
    // Case-sensitive and anywhere in the title: "Mail show" and "showroom" match, "Mail" and "Mail
    // SHOW" do not.
    return title.find("show") != std::string_view::npos || title.find("hide") != std::string_view::npos;
}

} // namespace

std::string colourText(int colour) {
    // A "$" and at least six uppercase hex digits, which parseProfileInt reads back: 255 gives
    // "$0000FF", and -1 gives "$FFFFFFFF", which reads back as -1.
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%06X", static_cast<unsigned>(colour));
    return buf;
}

std::string scramblePassword(std::string_view password) {
    // The password is converted to Windows-1251 first, each byte XORed with the key byte at its
    // position modulo the key's length and written as two lowercase hex digits, so the result has
    // twice as many characters as the password has bytes; an empty password gives empty text.
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string bytes = utf8ToCp1251(password);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i] ^ kPasswordKey[i % kPasswordKey.size()]);
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::string unscramblePassword(std::string_view scrambled) {
    auto hexDigit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    // Reads whole pairs only, so an odd last character is ignored; upper- and lowercase digits
    // both work.
    for (size_t a = 0; 2 * a + 1 < scrambled.size(); ++a) {
        const int hi = hexDigit(scrambled[2 * a]);
        const int lo = hexDigit(scrambled[2 * a + 1]);
        // A pair with a character that is not a hex digit stands for code 32 before the XOR.
        const int code = hi < 0 || lo < 0 ? 32 : hi * 16 + lo;
        bytes += static_cast<char>(code ^ static_cast<unsigned char>(kPasswordKey[a % kPasswordKey.size()]));
    }
    return cp1251ToUtf8(bytes);
}

// Returns true when a section title had to be renamed, telling the caller the file needs writing.
// filters and resolv may be null; migration only fills a table that is open and holds no rows, so
// it runs once.
bool readSettings(const IniFile& ini, Settings& s, RecordTable* filters, RecordTable* resolv,
                  int summaryColumns) {
    const Settings defaults;

    // Rules group and SavePoz.
    s.AutoRulez = readFlag(ini, kMain, "AutoRulez", defaults.AutoRulez);
    s.OnlyRulez = readFlag(ini, kMain, "OnlyRulez", defaults.OnlyRulez);
    s.ShowRulez = readFlag(ini, kMain, "ShowRulez", defaults.ShowRulez);
    s.AbsRulez = readFlag(ini, kMain, "AbsRulez", defaults.AbsRulez);
    s.MirrorRulez = readFlag(ini, kMain, "MirrorRulez", defaults.MirrorRulez);
    s.SavePoz = readFlag(ini, kMain, "SavePoz", defaults.SavePoz);

    // Main window geometry; the rules window's place defaults to the main window's right edge.
    s.SaveTop = ini.readInt(kMain, "SaveTop", defaults.SaveTop);
    s.SaveLeft = ini.readInt(kMain, "SaveLeft", defaults.SaveLeft);
    s.SaveHeight = ini.readInt(kMain, "SaveHeight", defaults.SaveHeight);
    s.SaveWidth = ini.readInt(kMain, "SaveWidth", defaults.SaveWidth);
    s.SaveFilterHeight = ini.readInt(kMain, "SaveFilterHeight", defaults.SaveFilterHeight);
    // The rules window defaults come from the main window values just read, not from Settings
    // defaults.
    s.RulPozY = ini.readInt(kMain, "RulPozY", s.SaveTop);
    // The sum is taken in unsigned so that it wraps instead of overflowing int for extreme stored
    // values.
    s.RulPozX = ini.readInt(kMain, "RulPozX", int(unsigned(s.SaveLeft) + unsigned(s.SaveWidth)));
    s.RulHeight = ini.readInt(kMain, "RulHeight", s.SaveHeight);

    // Chart.
    s.GrafColorRecv = ini.readInt(kMain, "GrafColorRecv", defaults.GrafColorRecv);
    s.GrafColorSend = ini.readInt(kMain, "GrafColorSend", defaults.GrafColorSend);
    s.GrafFontName = ini.readString(kMain, "GrafFontName", defaults.GrafFontName);
    s.GrafFontSize = readLimited(ini, "GrafFontSize", defaults.GrafFontSize, 5, 12);
    s.GrafShowValue = readFlag(ini, kMain, "GrafShowValue", defaults.GrafShowValue);

    s.ShowHints = readFlag(ini, kMain, "ShowHints", defaults.ShowHints);
    s.UserCurrency = ini.readString(kMain, "UserCurrency", defaults.UserCurrency);

    s.AutoSave = readFlag(ini, kMain, "AutoSave", defaults.AutoSave);
    s.FormatSum = readLimited(ini, "FormatSum", defaults.FormatSum, 0, 2);
    s.CPUsage = readLimited(ini, "CPUsage", defaults.CPUsage, 0, 10);
    s.FTPUser = ini.readString(kMain, "FTPUser", defaults.FTPUser);
    // Kept as stored, without unscrambling; storedPassword remembers it so writeIniFile can tell
    // whether the user changed it.
    s.FTPPass = ini.readString(kMain, "FTPPass", "");
    s.storedPassword = s.FTPPass;
    s.FTPHost = ini.readString(kMain, "FTPHost", defaults.FTPHost);
    // Read as a number, so a port that is not a number comes back as "21".
    s.FTPPort = std::to_string(ini.readInt(kMain, "FTPPort", 21));

    if (filters && filters->isOpen() && filters->storedRows() == 0) migrateFilters(ini, *filters);

    s.AutoFTP = readFlag(ini, kMain, "AutoFTP", defaults.AutoFTP);
    s.Resolv = readLimited(ini, "Resolv", defaults.Resolv, 0, 1);
    s.AddrFromHTTP = readFlag(ini, kMain, "AddrFromHTTP", defaults.AddrFromHTTP);
    s.LAT = ini.readString(kMain, "LAT", defaults.LAT);
    s.OneMb = ini.readString(kMain, "OneMb", defaults.OneMb);
    // The upper bound is at least 1, even when summaryColumns is 0 or negative.
    s.PozCountDay = readLimited(ini, "PozCountDay", defaults.PozCountDay, 1, std::max(1, summaryColumns));

    s.CopyToBuffer.SRC = readFlag(ini, kCopyToBuffer, "SRC", defaults.CopyToBuffer.SRC);
    s.CopyToBuffer.DST = readFlag(ini, kCopyToBuffer, "DST", defaults.CopyToBuffer.DST);
    s.CopyToBuffer.OnlySel = readFlag(ini, kCopyToBuffer, "OnlySel", defaults.CopyToBuffer.OnlySel);
    s.CopyToBuffer.Total = readFlag(ini, kCopyToBuffer, "Total", defaults.CopyToBuffer.Total);
    s.CopyToBuffer.Format = readFlag(ini, kCopyToBuffer, "Format", defaults.CopyToBuffer.Format);

    // Every section that is not one of the fixed four becomes a rule, in file order, each name
    // once.
    std::vector<std::string> titles = ini.sectionNames();
    std::erase_if(titles, [](const std::string& name) { return isReservedSection(name); });

    if (resolv && resolv->isOpen() && resolv->storedRows() == 0) migrateHostNames(ini, *resolv);

    bool writeDue = false;
    s.rules.clear();
    s.rules.reserve(titles.size());
    for (const std::string& title : titles) {
        Settings::Rule rule;
        rule.title = title;
        rule.Value = ini.readString(title, "Value", Settings::Rule::kNoValue);
        rule.Type = ini.readString(title, "Type", Settings::Rule::kNoType);
        rule.Color = ini.readString(title, "Color", Settings::Rule::kNoColor);
        rule.Checked = ini.readString(title, "Checked", "0");
        rule.Show = ini.readString(title, "Show", "1");
        // A section "Mail" becomes the rule "Mail show", and "Mail" is queued for erasing by the
        // next writeIniFile.
        if (!hasShowOrHide(title)) {
            // A title from before the show mark was part of the name.
            rule.title += " show";
            s.sectionsToErase.push_back(title);
            writeDue = true;
        }
        s.rules.push_back(std::move(rule));
    }

    s.SaveSrcHeight = ini.readInt(kMain, "SaveSrcHeight", defaults.SaveSrcHeight);
    return writeDue;
}

void writeIniFile(IniFile& ini, Settings& s) {
    // A local copy, moved into s only after writeTogether returns, so a failed write leaves
    // storedPassword and sectionsToErase as they were and the next write tries again.
    std::string stored = s.storedPassword;
    ini.writeTogether([&] {
        // Rule sections: every section with a key Value (the fixed sections are never rules).
        for (const std::string& name : ini.sectionNames())
            if (!isReservedSection(name) && ini.hasKey(name, "Value")) ini.eraseSection(name);

        // FTPPath keys of the main section are dropped up to the first missing number; the Filters
        // section goes too, its sets now living in the filters table.
        for (int n = 1; ini.hasKey(kMain, "FTPPath" + std::to_string(n)); ++n)
            ini.deleteKey(kMain, "FTPPath" + std::to_string(n));
        ini.eraseSection(kFilters);

        ini.writeString(kMain, "AutoRulez", flagText(s.AutoRulez));
        ini.writeString(kMain, "OnlyRulez", flagText(s.OnlyRulez));
        ini.writeString(kMain, "ShowRulez", flagText(s.ShowRulez));
        ini.writeString(kMain, "AbsRulez", flagText(s.AbsRulez));
        ini.writeString(kMain, "MirrorRulez", flagText(s.MirrorRulez));
        ini.writeString(kMain, "ShowHints", flagText(s.ShowHints));
        ini.writeInt(kMain, "PozCountDay", s.PozCountDay);
        ini.writeString(kMain, "AutoSave", flagText(s.AutoSave));
        ini.writeInt(kMain, "FormatSum", s.FormatSum);
        ini.writeString(kMain, "SavePoz", flagText(s.SavePoz));
        ini.writeString(kMain, "GrafColorRecv", colourText(s.GrafColorRecv));
        ini.writeString(kMain, "GrafColorSend", colourText(s.GrafColorSend));
        ini.writeString(kMain, "GrafFontName", s.GrafFontName);
        ini.writeInt(kMain, "GrafFontSize", s.GrafFontSize);
        ini.writeString(kMain, "GrafShowValue", flagText(s.GrafShowValue));
        ini.writeString(kMain, "UserCurrency", s.UserCurrency);
        ini.writeString(kMain, "FTPUser", s.FTPUser);
        // A password left as read is not written again; a typed one goes in scrambled.
        if (s.FTPPass != stored) {
            // From here on stored holds the scrambled text just written.
            stored = scramblePassword(s.FTPPass);
            ini.writeString(kMain, "FTPPass", stored);
        }
        ini.writeString(kMain, "FTPHost", s.FTPHost);
        ini.writeString(kMain, "FTPPort", s.FTPPort);
        ini.writeInt(kMain, "CPUsage", s.CPUsage);
        ini.writeString(kMain, "AutoFTP", flagText(s.AutoFTP));
        ini.writeInt(kMain, "Resolv", s.Resolv);
        ini.writeString(kMain, "AddrFromHTTP", flagText(s.AddrFromHTTP));
        ini.writeString(kMain, "LAT", s.LAT);
        ini.writeString(kMain, "OneMb", s.OneMb);

        ini.writeString(kCopyToBuffer, "SRC", flagText(s.CopyToBuffer.SRC));
        ini.writeString(kCopyToBuffer, "DST", flagText(s.CopyToBuffer.DST));
        ini.writeString(kCopyToBuffer, "OnlySel", flagText(s.CopyToBuffer.OnlySel));
        ini.writeString(kCopyToBuffer, "Total", flagText(s.CopyToBuffer.Total));
        ini.writeString(kCopyToBuffer, "Format", flagText(s.CopyToBuffer.Format));

        // Host names now live in their table, so their old section is dropped on every write.
        ini.eraseSection(kHostNames);

        // Folded titles of the rules written, so the queue of old sections below does not erase a
        // section a current rule still uses.
        std::set<std::string> ruleSections;
        for (const Settings::Rule& rule : s.rules) {
            // Rules with an empty or reserved title are never written.
            if (rule.title.empty() || isReservedSection(rule.title)) continue;
            // Value, Type and Color are written only when they differ from the markers read for a
            // missing key; Checked and Show are always written.
            if (rule.Value != Settings::Rule::kNoValue) ini.writeString(rule.title, "Value", rule.Value);
            if (rule.Type != Settings::Rule::kNoType) ini.writeString(rule.title, "Type", rule.Type);
            if (rule.Color != Settings::Rule::kNoColor) ini.writeString(rule.title, "Color", rule.Color);
            ini.writeString(rule.title, "Checked", rule.Checked);
            ini.writeString(rule.title, "Show", rule.Show);
            ruleSections.insert(foldCase(rule.title));
        }

        // A rule deleted and then added again under the same title keeps its section.
        for (const std::string& name : s.sectionsToErase)
            if (!ruleSections.contains(foldCase(name)) && !isReservedSection(name)) ini.eraseSection(name);
    });
    // Reached only after the batch succeeded.
    s.storedPassword = std::move(stored);
    s.sectionsToErase.clear();
}

void storeWindowGeometry(IniFile& ini, const Settings& s) {
    // Nothing is written unless SavePoz is on; all ten values go in one file write.
    if (!s.SavePoz) return;
    ini.writeTogether([&] {
        ini.writeInt(kMain, "SavePoz", 1);
        ini.writeInt(kMain, "SaveTop", s.SaveTop);
        ini.writeInt(kMain, "SaveLeft", s.SaveLeft);
        ini.writeInt(kMain, "SaveHeight", s.SaveHeight);
        ini.writeInt(kMain, "SaveWidth", s.SaveWidth);
        ini.writeInt(kMain, "SaveSrcHeight", s.SaveSrcHeight);
        ini.writeInt(kMain, "SaveFilterHeight", s.SaveFilterHeight);
        ini.writeInt(kMain, "RulPozX", s.RulPozX);
        ini.writeInt(kMain, "RulPozY", s.RulPozY);
        ini.writeInt(kMain, "RulHeight", s.RulHeight);
    });
}

RulesWindowPlace rulesWindowPlace(const Settings& s, int screenWidth, int screenHeight) {
    // Each value outside 0 to the screen's size is replaced on its own: on a screen 1920 wide a
    // left of 3000 becomes 10 while top and height are kept if they fit; a bad height becomes 120.
    RulesWindowPlace place{s.RulPozX, s.RulPozY, s.RulHeight};
    if (place.top < 0 || place.top > screenHeight) place.top = 10;
    if (place.left < 0 || place.left > screenWidth) place.left = 10;
    if (place.height < 0 || place.height > screenHeight) place.height = 120;
    return place;
}

} // namespace vdx
