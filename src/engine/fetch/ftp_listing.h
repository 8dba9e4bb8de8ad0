#pragma once

#include "tables/datetime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vdx::ftp {

/// One entry of a "LIST" reply.
struct ListingEntry {
    std::string name;
    int64_t size = 0;
    /// The size has more digits than a 64-bit count holds.
    bool sizeTooLarge = false;
    bool directory = false;
    /// Seconds since 1970-01-01 00:00 UTC, the listing's time read as UTC (servers list in UTC
    /// unless set otherwise); none when the line names no valid time.
    std::optional<int64_t> modified;
};

/// Reads one line of a listing in the Unix form ("-rw-r--r-- 1 owner group 1234 Jan 05 14:30 name",
/// also with the year in place of the time, without a group, or with an ISO date) or in the DOS
/// form ("01-05-04  02:30PM  1234 name", "<DIR>" for a folder). A Unix time without a year falls
/// in the year that puts it on or before the day after today. Nothing for a line of neither form
/// ("total 8", an empty line).
std::optional<ListingEntry> parseListingLine(std::string_view line, CivilDate today);

/// Reads a listing as it arrives from the data connection: counts its entries and keeps the first
/// one. Memory stays bounded: lines are cut at kMaxLine, and the listing stops being read after
/// kMaxBytes.
class ListingReader {
public:
    static constexpr size_t kMaxLine = 2048;
    static constexpr int64_t kMaxBytes = 16 * 1024 * 1024;

    explicit ListingReader(CivilDate today) : m_today(today) {}

    /// False once the listing has passed kMaxBytes; nothing more is read then.
    bool feed(std::string_view bytes);
    /// Reads a last line that had no line end.
    void finish();

    int entries() const { return m_entries; }
    const std::optional<ListingEntry>& first() const { return m_first; }
    int64_t bytes() const { return m_bytes; }

private:
    void endLine();

    CivilDate m_today;
    std::string m_line;
    int m_entries = 0;
    std::optional<ListingEntry> m_first;
    int64_t m_bytes = 0;
};

} // namespace vdx::ftp
