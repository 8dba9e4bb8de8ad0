#pragma once

#include "present/byte_count.h"
#include "tables/datetime.h"
#include "tables/record_table.h"

#include <span>
#include <string>
#include <string_view>

namespace vdx {

class HostNameCache;

/// Every line of the clipboard report ends so, the last one included.
inline constexpr std::string_view kReportLineEnd = "\r\n";

/// Status texts of the copy command.
inline constexpr const char* kReportNoDataStatus = "Нет данных для копирования!";
inline constexpr const char* kReportCopiedStatus = "Отчет скопирован в буфер обмена!";

/// What the copy dialog asked for. The defaults are those of the settings section CopyToBuffer
/// and of the unit group, which starts on bytes.
struct ReportOptions {
    bool sources = true;       ///< "Источника": the source block
    bool destinations = true;  ///< "Назначения": the destination block
    bool total = true;         ///< "Итоговые": the total line
    bool onlySelected = false; ///< "Только выделенные": only the rows selected in the grids
    bool chooseFormat = false; ///< "Выбрать формат": numbers in `unit` instead of plain numbers
    SizeUnit unit = SizeUnit::Bytes;
};

/// The time-of-day window of the last analysis or recalculation, with its two words ("with" and
/// "before" inside the window, "before" and "after" outside it). Begin and end are times of day
/// from 0 to 1; an end of 1 is the end of the day.
struct ReportPeriod {
    std::string firstWord = "with";
    std::string secondWord = "before";
    DateTime begin = 0;
    DateTime end = 1;
};

/// Everything the report is made of besides the options. The summary tables are read in their
/// current order and are not moved. A selection lists the selected rows of a summary grid in
/// any order; rows that are not visible in the table are ignored. Without names the addresses
/// show in dotted form.
struct ReportSource {
    const RecordTable& sources;      ///< mSrc
    const RecordTable& destinations; ///< mDst
    std::span<const RowId> selectedSources = {};
    std::span<const RowId> selectedDestinations = {};
    const HostNameCache* names = nullptr;
    ReportPeriod period = {};
};

/// One data line without its line end: the address text left-justified in 15 characters, then
/// received and sent, each right-justified in 12 characters, with a tab between the fields.
/// Without chooseFormat the numbers are whole and ungrouped ("%12.0f"); with it they follow
/// the unit: "%12.0n b", "%12.0n kb" of the count / 1024 or "%12.3n Mb" of the count / 1048576.
/// SizeUnit::None writes plain numbers as well. Longer texts are never cut.
std::string formatReportLine(std::string_view addressText, double received, double sent, bool chooseFormat,
                             SizeUnit unit);

/// The first line without its line end: "Period:", tab, first word and the begin as "hh:mm",
/// tab, second word and the end as "hh:mm", or "24:00" when the end is the end of the day.
std::string formatReportPeriodLine(const ReportPeriod& period);

/// The whole report: the period line and a blank line; when sources are asked for, their header,
/// one line per row and a blank line; the destination header and lines when asked for; the
/// total line when asked for. Lines end with CR LF.
///
/// Rows are every visible row top to bottom, or with onlySelected the selected ones bottom-most
/// first (none when nothing is selected). The totals add the bytes of the rows written in the
/// source block, or of the destination rows (selected ones only with onlySelected) when the
/// source block is not asked for.
std::string buildReportText(const ReportOptions& options, const ReportSource& source);

} // namespace vdx
