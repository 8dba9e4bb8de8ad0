/*
 * Parses the command line into Options and carries out one run: an analysis printed as JSON,
 * clipboard text, CSV or an HTML page, or one of the commands that change stored data (import, add
 * a filter set, add a price period, add a rule, scan host names) or the FTP download. parseOptions
 * reads every argument and then checks how the options combine, returning either Options or an
 * error message. runReport resolves the data folder and settings file, locks the folder for
 * commands that change tables, loads the tables and settings, and dispatches. Its RunOutput
 * carries the printed text, the error text and the exit code: 2 for a request that cannot be met,
 * 1 for a failure while running.
 */
#include "report_cli.h"

#include "config/app_paths.h"
#include "config/filter_sets.h"
#include "config/folder_lock.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "config/table_file.h"
#include "html_report.h"
#include "json_writer.h"
#include "names/network_scanner.h"
#include "names/system_name_service.h"
#include "present/byte_count.h"
#include "present/datetime_format.h"
#include "present/number_format.h"
#include "present/report_text.h"
#include "qt_text.h"
#include "report/chart_series.h"
#include "report/cost.h"
#include "report/periods.h"
#include "report/rules.h"
#include "report/view_filter.h"
#include "session/analysis_run.h"
#include "session/ftp_download.h"
#include "session/recalculation.h"
#include "session/workspace.h"
#include "tables/address.h"
#include "tables/schemas.h"
#include "tables/text_fold.h"
#include "whole_file.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace vdx::cli {

// The usage text main prints for --help, and after any parse error together with that error.
const char* const kUsage =
    "usage: vdxreport [--file PATH | --path DIR --mask TEMPLATE [--host-path DIR --host-mask TEMPLATE]\n"
    "                  | --filter NAME|ID] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--cpu 0..10] [--resolv "
    "0|1]\n"
    "                 [--period KEY] [--format json|text|csv|html] [--output FILE] [--data DIR] [--ini "
    "FILE]\n"
    "                 [--threads N]\n"
    "                 [--address src:IP|dst:IP] [--window HH:MM-HH:MM [--outside]] [--day YYYY-MM-DD]\n"
    "                 [--rules [--only-rules] [--mirror|--no-mirror] [--all-rules|--any-rule]]\n"
    "                 [--no-src] [--no-dst] [--no-total] [--unit b|kb|mb]\n"
    "                 [--chart FILE.png|FILE.svg] [--size WIDTHxHEIGHT]\n"
    "       vdxreport --fetch [--filter NAME|ID] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--period KEY]\n"
    "                 [--data DIR] [--ini FILE]\n"
    "       vdxreport --import FILE [--data DIR] [--ini FILE]\n"
    "       vdxreport --add-filter NAME --path DIR --mask TEMPLATE [--host-path DIR --host-mask TEMPLATE]\n"
    "                 [--remote DIR] [--data DIR] [--ini FILE]\n"
    "       vdxreport --add-price HH:MM-HH:MM=PRICE [--filter NAME|ID] [--data DIR] [--ini FILE]\n"
    "       vdxreport --add-rule src-ip|src-port|dst-ip|dst-port|proto:MASK [--colour $BBGGRR] [--hide]\n"
    "                 [--ini FILE]\n"
    "       vdxreport --scan MASK [--data DIR] [--ini FILE]\n"
    "Analyses the packet logs (and HTTP host logs) of a period and prints the summaries; without\n"
    "--file or --path it analyses a stored filter set (the first one unless --filter names one)\n"
    "with its settings. --import and --add-filter add filter sets to the table file, --add-price a\n"
    "price period (times in 10-minute steps, 00:00 as the end of the day), --add-rule a ticked rule\n"
    "to the settings file; --scan looks up the host names of an address range such as\n"
    "192.168.1-5.1-254 through the system's resolver and keeps the new ones in the host-name table.\n"
    "--fetch brings the logs of the period from the FTP server of the settings for every stored set\n"
    "with a remote folder (or the one --filter names) and prints what it does.\n"
    "Templates take %Y %y %m %M %d %h; the period defaults to today; --period takes today, yesterday,\n"
    "day-before-yesterday, last2, last3, last7, last14, last30, this-month, this-quarter,\n"
    "this-half-year, this-year, last-year or month-01 .. month-12. View options narrow the records\n"
    "and sum them again; --format text prints the clipboard report, csv the two summaries, html a\n"
    "page with the totals, the chart and both summaries. --chart draws the chart of the run as a\n"
    "picture (1000x250 unless --size says otherwise; the size also sets the chart of the page).\n"
    "--threads sets how many threads read the packet logs: one per processor unless given; with 1\n"
    "the program reads them on its one thread.\n";

namespace {

// The heading of the chart picture and the page, before the period.
constexpr std::string_view kReportTitle = "Итоговый отчет";

// Accepts only the exact ten-character form with dashes at offsets 4 and 7; isValidDate rejects
// day and month numbers that name no real day, such as a day past the month's end. On failure out
// is left unchanged.
bool parseIsoDate(std::string_view text, DateTime& out) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int64_t y = 0, m = 0, d = 0;
    if (!parseDecimalInt(text.substr(0, 4), y) || !parseDecimalInt(text.substr(5, 2), m) ||
        !parseDecimalInt(text.substr(8, 2), d) || !isValidDate(int(y), int(m), int(d)))
        return false;
    out = encodeDate(int(y), int(m), int(d));
    return true;
}

// The inverse of parseIsoDate, used for the last_day fields of the JSON and CSV output.
std::string isoDate(DateTime t) {
    return formatDateTimeText("yyyy-mm-dd", t);
}

// "HH:MM-HH:MM=PRICE": both times snap down to ten minutes as typed ones do.
bool parsePricePeriod(std::string_view text, Options& o) {
    // The first dash splits the two times and must come before the equals sign. For
    // 08:00-00:00=1.50 the dash is at offset 5 and the equals sign at 11, giving 08:00, 00:00 and
    // 1.50.
    const size_t equals = text.find('=');
    const size_t dash = text.find('-');
    if (equals == std::string_view::npos || dash == std::string_view::npos || dash > equals) return false;
    const TypedPeriodTime begin = readTypedPeriodTime(text.substr(0, dash));
    const TypedPeriodTime end = readTypedPeriodTime(text.substr(dash + 1, equals - dash - 1));
    const std::optional<double> price = readTypedPrice(text.substr(equals + 1));
    // Any time outcome other than Accepted, or a price readTypedPrice does not accept, rejects the
    // whole option and leaves o unchanged.
    if (begin.outcome != TypedPeriodTime::Outcome::Accepted ||
        end.outcome != TypedPeriodTime::Outcome::Accepted || !price)
        return false;
    o.priceBegin = begin.time;
    o.priceEnd = end.time;
    o.price = *price;
    return true;
}

// The rule kinds by their option words, in the order of their type numbers.
int ruleTypeOfKind(std::string_view kind) {
    // The index in this table is the rule type number; an unknown kind gives -1, which the
    // --add-rule branch turns into an error.
    static constexpr std::string_view kKinds[kRuleKindCount] = {"src-ip", "src-port", "dst-ip", "dst-port",
                                                                "proto"};
    for (int type = 0; type < kRuleKindCount; ++type)
        if (kKinds[type] == kind) return type;
    return -1;
}

} // namespace

// Starts with a one-day period of today. Options are read in one pass, later ones overriding
// earlier ones of the same name; the checks after the loop then decide whether the combination
// makes sense. An error comes back as the message string.
std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args, DateTime today) {
    Options o;
    o.firstDay = o.lastDay = today;
    bool haveFrom = false, haveTo = false;
    bool sizeGiven = false;
    bool fetch = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // --help wins at once: any arguments after it are not read, even invalid ones.
        if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        }
        // Advances i past the value it returns, so a value is never read again as an option; it
        // gives null when the option is the last argument.
        auto next = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        // Only recorded here; its checks come after the loop, once every other option is known.
        if (a == "--fetch") {
            fetch = true;
            continue;
        }
        // Flags that take no value. --mirror and --no-mirror, and --all-rules and --any-rule, each
        // set one switch, so the last of a pair wins.
        if (a == "--outside" || a == "--rules" || a == "--only-rules" || a == "--mirror" ||
            a == "--no-mirror" || a == "--all-rules" || a == "--any-rule" || a == "--no-src" ||
            a == "--no-dst" || a == "--no-total" || a == "--hide") {
            if (a == "--hide") o.ruleHidden = true;
            if (a == "--outside") o.outside = true;
            if (a == "--rules") o.rules = true;
            if (a == "--only-rules") o.onlyRules = true;
            if (a == "--mirror" || a == "--no-mirror") o.mirrorRules = a == "--mirror";
            if (a == "--all-rules" || a == "--any-rule") o.allRules = a == "--all-rules";
            if (a == "--no-src") o.noSources = true;
            if (a == "--no-dst") o.noDestinations = true;
            if (a == "--no-total") o.noTotal = true;
            continue;
        }
        const std::string* v = nullptr;
        if (a == "--file" || a == "--path" || a == "--mask" || a == "--host-path" || a == "--host-mask" ||
            a == "--from" || a == "--to" || a == "--cpu" || a == "--resolv" || a == "--format" ||
            a == "--data" || a == "--ini" || a == "--filter" || a == "--import" || a == "--add-filter" ||
            a == "--remote" || a == "--address" || a == "--window" || a == "--day" || a == "--period" ||
            a == "--unit" || a == "--output" || a == "--chart" || a == "--size" || a == "--add-price" ||
            a == "--add-rule" || a == "--colour" || a == "--scan" || a == "--threads") {
            // Every option from this list needs the next argument as its value, whatever that
            // argument looks like.
            v = next();
            if (!v) return "option " + a + " needs a value";
        } else {
            return "unknown argument: " + a;
        }
        if (a == "--address") {
            const std::string& t = *v;
            // The value must start with src: or dst:; substr(4) then skips that prefix, and the
            // first letter of the value chooses the side. Address 0 is refused along with
            // unparsable text.
            if (t.rfind("src:", 0) != 0 && t.rfind("dst:", 0) != 0) return "--address takes src:IP or dst:IP";
            Address address = 0;
            if (parseAddress(t.substr(4), address) != ConvError::None || address == 0)
                return "--address: bad address " + t.substr(4);
            o.addressGiven = true;
            o.addressIsSource = t[0] == 's';
            o.address = address;
        } else if (a == "--window") {
            // Turns HH:MM into a slider position counted in ten-minute steps: 08:30 gives 8*6+3 =
            // 51, and 24:00, the only time allowed past 23:50, gives 144.
            auto position = [](std::string_view hm, int& out) {
                int64_t h = 0, m = 0;
                if (hm.size() != 5 || hm[2] != ':' || !parseDecimalInt(hm.substr(0, 2), h) ||
                    !parseDecimalInt(hm.substr(3, 2), m) || m % 10 != 0 || m > 50 || h > 24 ||
                    (h == 24 && m != 0))
                    return false;
                out = int(h * 6 + m / 10);
                return true;
            };
            const size_t dash = v->find('-');
            // Both ends must parse and the begin must come strictly before the end, so 10:00-10:00
            // is refused.
            if (dash == std::string::npos || !position(std::string_view(*v).substr(0, dash), o.windowBegin) ||
                !position(std::string_view(*v).substr(dash + 1), o.windowEnd) || o.windowBegin >= o.windowEnd)
                return "--window takes HH:MM-HH:MM in 10-minute steps, begin before end (24:00 allowed as "
                       "end)";
            o.windowGiven = true;
        } else if (a == "--day") {
            if (!parseIsoDate(*v, o.day)) return "bad date for --day: " + *v;
        } else if (a == "--period") {
            // A preset sets both ends and marks both as given, so the one-end rule after the loop
            // leaves it alone; a later --from or --to still overrides one end of it.
            const auto period = presetPeriod(*v, today);
            if (!period) return "unknown --period " + *v;
            o.firstDay = period->first;
            o.lastDay = period->last;
            haveFrom = haveTo = true;
        } else if (a == "--unit") {
            // The index of the size unit; later code takes a negative unit as not given and uses
            // the settings file's choice instead.
            if (*v == "b")
                o.unit = 0;
            else if (*v == "kb")
                o.unit = 1;
            else if (*v == "mb")
                o.unit = 2;
            else
                return "--unit takes b, kb or mb";
        } else if (a == "--data") {
            o.dataDir = *v;
        } else if (a == "--ini") {
            o.iniFile = *v;
        } else if (a == "--filter") {
            // Naming a set also makes the run use the stored filter sets, which forbids a log
            // source on the command line for an analysis.
            o.storedFilterSet = true;
            o.filterSet = *v;
        } else if (a == "--import") {
            // Each command option sets o.command, so with two of them the last one stands; the
            // checks after the loop only see that one.
            o.command = Command::Import;
            o.importFile = *v;
        } else if (a == "--add-filter") {
            o.command = Command::AddFilter;
            // The new set's name goes into source.name, next to the folder and template that
            // --path and --mask fill.
            o.source.name = *v;
        } else if (a == "--remote") {
            o.remotePath = *v;
        } else if (a == "--add-price") {
            if (!parsePricePeriod(*v, o))
                return "--add-price takes HH:MM-HH:MM=PRICE, for example 08:00-00:00=1.50";
            o.command = Command::AddPrice;
        } else if (a == "--add-rule") {
            const size_t colon = v->find(':');
            // No colon, or a kind word not in the table, gives -1; an empty mask after the colon
            // is refused too.
            o.ruleType = colon == std::string::npos ? -1 : ruleTypeOfKind(v->substr(0, colon));
            if (o.ruleType < 0 || colon + 1 == v->size())
                return "--add-rule takes KIND:MASK with KIND src-ip, src-port, dst-ip, dst-port or proto";
            o.ruleValue = v->substr(colon + 1);
            o.command = Command::AddRule;
        } else if (a == "--colour") {
            // parseProfileInt reads the value as the settings file writes it, and the range check
            // keeps it within 24 bits.
            const std::optional<int> colour = parseProfileInt(*v);
            if (!colour || *colour < 0 || *colour > 0xFFFFFF)
                return "--colour takes a colour as the settings file writes it, $BBGGRR";
            o.ruleColour = *colour;
        } else if (a == "--scan") {
            o.command = Command::Scan;
            o.scanMask = *v;
        } else if (a == "--file") {
            o.file = *v;
        } else if (a == "--path") {
            o.source.path = *v;
        } else if (a == "--mask") {
            o.source.mask = *v;
        } else if (a == "--host-path") {
            o.source.hostPath = *v;
        } else if (a == "--host-mask") {
            o.source.hostMask = *v;
        } else if (a == "--from" || a == "--to") {
            DateTime d = 0;
            if (!parseIsoDate(*v, d)) return "bad date for " + a + ": " + *v + " (expected YYYY-MM-DD)";
            (a == "--from" ? o.firstDay : o.lastDay) = d;
            (a == "--from" ? haveFrom : haveTo) = true;
        } else if (a == "--cpu") {
            // The same 0 to 10 range the settings file's value uses; cpuGiven keeps the settings
            // file from overriding it.
            int64_t n = -1;
            if (!parseDecimalInt(*v, n) || n < 0 || n > 10) return "--cpu takes a number from 0 to 10";
            o.settings.cpuUsage = int(n);
            o.cpuGiven = true;
        } else if (a == "--threads") {
            int64_t n = -1;
            if (!parseDecimalInt(*v, n) || n < 1 || n > 64) return "--threads takes a number from 1 to 64";
            // With one thread the main thread reads; with more, that many read beside it.
            o.settings.readerThreads = n == 1 ? 0 : int(n);
        } else if (a == "--resolv") {
            // Only the exact texts 0 and 1 are accepted; resolvGiven keeps the settings file from
            // overriding the choice.
            if (*v != "0" && *v != "1") return "--resolv takes 0 or 1";
            o.settings.resolv = *v == "1";
            o.resolvGiven = true;
        } else if (a == "--format") {
            if (*v == "json")
                o.format = Format::Json;
            else if (*v == "text")
                o.format = Format::Text;
            else if (*v == "csv")
                o.format = Format::Csv;
            else if (*v == "html")
                o.format = Format::Html;
            else
                return "--format takes json, text, csv or html";
        } else if (a == "--output") {
            // An empty name is refused here because the text would otherwise have nowhere to go
            // after being taken off standard output.
            if (v->empty()) return "--output needs a file name";
            o.outputFile = *v;
        } else if (a == "--chart") {
            // chartFileKind decides by the file name's ending whether the picture is PNG or SVG.
            if (!chartFileKind(*v)) return "--chart takes a file ending in .png or .svg";
            o.chartFile = *v;
        } else if (a == "--size") {
            const size_t x = v->find('x');
            int64_t w = 0, h = 0;
            // Width and height are both checked against kMinChartSize and kMaxChartSize, and the
            // message quotes those bounds.
            if (x == std::string::npos || !parseDecimalInt(std::string_view(*v).substr(0, x), w) ||
                !parseDecimalInt(std::string_view(*v).substr(x + 1), h) || w < kMinChartSize.width() ||
                w > kMaxChartSize.width() || h < kMinChartSize.height() || h > kMaxChartSize.height())
                return "--size takes WIDTHxHEIGHT in pixels, from " + std::to_string(kMinChartSize.width()) +
                       "x" + std::to_string(kMinChartSize.height()) + " to " +
                       std::to_string(kMaxChartSize.width()) + "x" + std::to_string(kMaxChartSize.height());
            o.chartSize = QSize(int(w), int(h));
            sizeGiven = true;
        }
    }
    // One given end of the period makes a one-day period.
    if (haveFrom && !haveTo) o.lastDay = o.firstDay;
    if (haveTo && !haveFrom) o.firstDay = o.lastDay;

    // Checked before the fetch branch, so a download and every store command refuse these options
    // alike.
    if ((fetch || o.command != Command::Analyse) &&
        (!o.outputFile.empty() || !o.chartFile.empty() || sizeGiven))
        return "--output, --chart and --size go with an analysis";
    // A download works from the stored sets only, so any local log source or --remote is refused.
    // It returns here, before the period-length check at the end.
    if (fetch) {
        if (o.command != Command::Analyse) return "--fetch cannot be combined with another command";
        o.command = Command::Fetch;
        if (!o.file.empty() || !o.source.path.empty() || !o.source.mask.empty() ||
            !o.source.hostPath.empty() || !o.source.hostMask.empty() || !o.remotePath.empty())
            return "--fetch takes the stored filter sets, not --file, --path, --mask or --remote";
        return o;
    }
    // The size only has a use when a chart is drawn, for --chart or the HTML page.
    if (sizeGiven && !o.drawsChart()) return "--size goes with --chart or --format html";
    // A colour is counted as given when it differs from a default-built Options.
    if (o.command != Command::AddRule && (o.ruleHidden || o.ruleColour != Options().ruleColour))
        return "--colour and --hide go with --add-rule";
    // An import reads its own file, so a log file, a folder or a named set is refused.
    if (o.command == Command::Import) {
        if (!o.file.empty() || !o.source.path.empty() || o.storedFilterSet)
            return "--import takes no log source";
        return o;
    }
    // These three commands read no logs; of them only --add-price needs to know which stored set
    // it belongs to.
    if (o.command == Command::AddPrice || o.command == Command::AddRule || o.command == Command::Scan) {
        if (!o.file.empty() || !o.source.path.empty() || !o.source.mask.empty())
            return "--add-price, --add-rule and --scan take no log source";
        if (o.command != Command::AddPrice && o.storedFilterSet)
            return "--filter goes with --add-price or an analysis";
        return o;
    }
    // A new set needs its name, folder and template; the HTTP host folder and its template are
    // optional but come as a pair.
    if (o.command == Command::AddFilter) {
        if (o.source.name.empty()) return "--add-filter needs a name";
        if (o.source.path.empty() || o.source.mask.empty()) return "--add-filter needs --path and --mask";
        if (!o.file.empty() || o.storedFilterSet) return "--add-filter takes no --file or --filter";
        if (o.source.hostPath.empty() != o.source.hostMask.empty())
            return "--host-path and --host-mask go together";
        return o;
    }
    // From here on the command is an analysis.
    if (!o.remotePath.empty()) return "--remote goes with --add-filter";
    if (o.storedFilterSet && (!o.file.empty() || !o.source.path.empty() || !o.source.mask.empty()))
        return "--filter cannot be combined with --file, --path or --mask";
    if (!o.file.empty()) {
        if (!o.source.path.empty() || !o.source.mask.empty())
            return "--file cannot be combined with --path or --mask";
        namespace fs = std::filesystem;
        const fs::path file = fs::absolute(fs::path(o.file)).lexically_normal();
        o.source.name = file.string();
        o.source.path = file.parent_path().string();
        o.source.mask = file.filename().string();
    } else if (o.source.path.empty() && o.source.mask.empty() && o.source.hostPath.empty()) {
        o.storedFilterSet = true;
    } else if (o.source.path.empty() || o.source.mask.empty()) {
        return "give --file, or --path together with --mask";
    }
    if (o.source.hostPath.empty() != o.source.hostMask.empty())
        return "--host-path and --host-mask go together";
    // The last check, after the period has its final ends.
    if (periodTooLong(o.firstDay, o.lastDay)) return kPeriodTooLong;
    return o;
}

namespace {

// One JSON object per stored row of a summary table, in the table's row order. The name comes from
// the host-name cache, and last_day is the row's date as YYYY-MM-DD.
void writeSummaryRows(JsonWriter& w, const RecordTable& table, const HostNameCache& names) {
    w.beginArray();
    for (RowId r = 0; r < table.storedRows(); ++r) {
        const Address address = table.intAt(r, SumField::IP);
        w.beginObject();
        w.key("ip");
        w.value(formatAddress(address));
        w.key("name");
        w.value(names.addressText(address));
        w.key("recv");
        w.value(table.intAt(r, SumField::SRecv));
        w.key("sent");
        w.value(table.intAt(r, SumField::SSent));
        w.key("count");
        w.value(table.intAt(r, SumField::Count));
        w.key("days");
        w.value(table.intAt(r, SumField::CountDay));
        w.key("last_day");
        w.value(isoDate(table.realAt(r, SumField::LastDay)));
        w.key("sum");
        w.value(table.intAt(r, SumField::Summ));
        w.endObject();
    }
    w.endArray();
}

// The chart's points as they stand after the run or its recalculation. A day chart labels each
// point by its date, a ten-minute chart by its time of day.
void writeChart(JsonWriter& w, const ChartSeries& chart, int64_t byteUnit) {
    const bool days = chart.mode() == ChartMode::Day;
    w.beginObject();
    w.key("mode");
    w.value(days ? "day" : "ten-minute");
    w.key("divisions");
    w.value(chart.divisions());
    w.key("caption");
    w.value(chart.caption());
    w.key("max");
    w.value(chart.maxValue());
    w.key("points");
    w.beginArray();
    for (int i = 0; i < chart.pointCount(); ++i) {
        const ChartPoint p = chart.pointAt(i);
        w.beginObject();
        w.key("start");
        w.value(formatDateTimeText(days ? "yyyy-mm-dd" : "hh:nn:ss", p.start));
        w.key("recv");
        w.value(p.received);
        w.key("sent");
        w.value(p.sent);
        w.key("cost");
        // A bucket closed without any price list carries a marker, not an amount.
        p.cost < 0 ? w.null() : w.value(p.cost / double(byteUnit));
        w.endObject();
    }
    w.endArray();
    w.endObject();
}

// records is passed in because view options may have summed the records again, so the run's own
// count may no longer hold. failure is null when the run ended normally, and the total cost is
// divided by the byte unit, as each chart point's cost is.
std::string jsonReport(const Workspace& ws, const AnalysisResult& result, int64_t byteUnit, size_t records) {
    JsonWriter w;
    w.beginObject();
    w.key("result");
    w.value(result.statusText);
    w.key("failure");
    result.failure ? w.value(*result.failure) : w.null();
    w.key("records");
    w.value(records);
    w.key("http_records");
    w.value(ws.mHttp.storedRows());
    w.key("errors");
    w.beginArray();
    for (const auto& e : ws.state.errors)
        w.value(e);
    w.endArray();
    w.key("missing");
    w.beginObject();
    w.key("packet");
    w.value(ws.state.missingPacketFiles);
    w.key("http");
    w.value(ws.state.missingHostFiles);
    w.endObject();
    w.key("totals");
    w.beginObject();
    w.key("recv");
    w.value(ws.totals.received);
    w.key("sent");
    w.value(ws.totals.sent);
    w.endObject();
    w.key("mac_seen");
    w.value(ws.state.macSeen);
    w.key("tos_seen");
    w.value(ws.state.tosSeen);
    w.key("filter");
    w.value(ws.viewFilter.describe().text);
    w.key("caption_suffix");
    w.value(result.captionSuffix);
    w.key("cost");
    w.beginObject();
    w.key("total");
    w.value(result.totalCost / double(byteUnit));
    w.key("text");
    w.value(result.costText);
    w.endObject();
    w.key("chart");
    writeChart(w, ws.chart, byteUnit);
    w.key("sources");
    writeSummaryRows(w, ws.mSrc, ws.hostNames);
    w.key("destinations");
    writeSummaryRows(w, ws.mDst, ws.hostNames);
    w.endObject();
    return w.text();
}

// Quotes a field only when it holds a comma, a double quote, CR or LF, doubling each double quote
// inside: a"b becomes "a""b".
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// CSV with CRLF line ends and a header row: every source row first, then every destination row,
// each marked in the side column. Only the host name can hold text that needs quoting.
std::string csvReport(const Workspace& ws) {
    std::string out = "side,ip,name,recv,sent,count,days,last_day,sum\r\n";
    for (auto [side, table] : {std::pair{"src", &ws.mSrc}, std::pair{"dst", &ws.mDst}}) {
        for (RowId r = 0; r < table->storedRows(); ++r) {
            const Address address = table->intAt(r, SumField::IP);
            out += std::string(side) + "," + formatAddress(address) + "," +
                   csvField(ws.hostNames.addressText(address)) + "," +
                   std::to_string(table->intAt(r, SumField::SRecv)) + "," +
                   std::to_string(table->intAt(r, SumField::SSent)) + "," +
                   std::to_string(table->intAt(r, SumField::Count)) + "," +
                   std::to_string(table->intAt(r, SumField::CountDay)) + "," +
                   isoDate(table->realAt(r, SumField::LastDay)) + "," +
                   std::to_string(table->intAt(r, SumField::Summ)) + "\r\n";
        }
    }
    return out;
}

// Maps the command-line switches onto the clipboard report's options. With no --unit given,
// chooseFormat is off and the unit is None.
std::string clipboardReport(const Workspace& ws, const Options& o, const ReportWindow& window) {
    ReportOptions options;
    options.sources = !o.noSources;
    options.destinations = !o.noDestinations;
    options.total = !o.noTotal;
    options.chooseFormat = o.unit >= 0;
    options.unit = o.unit >= 0 ? sizeUnitFromIndex(o.unit) : SizeUnit::None;
    ReportPeriod period;
    period.firstWord = std::string(window.firstWord);
    period.secondWord = std::string(window.secondWord);
    period.begin = window.begin;
    period.end = window.end;
    return buildReportText(
        options, {.sources = ws.mSrc, .destinations = ws.mDst, .names = &ws.hostNames, .period = period});
}

} // namespace

namespace {

// Moves the filter-set table to the set the user named: an ID, else a name (exact, then in any
// letter case); the first set in ID order when none is named.
bool selectFilterSet(RecordTable& filters, const std::string& wanted) {
    // Returns false at once when the table holds no set. A wanted text made of digits is first
    // tried as an ID; when no set has that ID it is still matched as a name. A name is tried
    // exactly over the whole table before any folded match is tried. On success the table is left
    // on the matching row.
    filters.moveFirst();
    if (filters.atEnd()) return false;
    if (wanted.empty()) return true;
    int64_t id = 0;
    if (parseDecimalInt(wanted, id) && filters.seekKey({Cell::integer(id)})) return true;
    for (bool exact : {true, false}) {
        for (filters.moveFirst(); !filters.atEnd(); filters.moveNext()) {
            const std::string name = filters.asText(FilterField::Name);
            if (exact ? name == wanted : compareFolded(name, wanted) == 0) return true;
        }
    }
    return false;
}

// Commands that change the stored tables. They hold the data folder's lock from loading the
// tables to saving them, so that runs in parallel see each other's rows and lose none. (A rule
// goes to the settings file, whose writer reads it again under the lock of its own folder.)
bool changesStoredTables(Command command) {
    // These four take the data folder's lock in runReport; adding a rule and the download do not.
    return command == Command::Import || command == Command::AddFilter || command == Command::AddPrice ||
           command == Command::Scan;
}

// The download of the stored sets with a remote folder (or of the one set named) from the server
// of the settings. The status texts go out through the feedback as they come.
RunOutput fetchLogs(const Options& o, Workspace& ws, const Settings& settings, Feedback& feedback) {
    // remoteLogSets lists the stored sets that have a remote folder. A named set narrows that list
    // to its own ID. A named set that is missing, or that has no remote folder, and an empty list
    // when no set is named all end with exit code 2 before anything is downloaded.
    RunOutput out;
    std::vector<RemoteLogSet> sets = remoteLogSets(ws.mFilter);
    if (!o.filterSet.empty()) {
        if (!selectFilterSet(ws.mFilter, o.filterSet)) {
            out.exitCode = 2;
            out.errorText = "no filter set named " + o.filterSet;
            return out;
        }
        const int64_t id = ws.mFilter.asInt(FilterField::ID);
        std::erase_if(sets, [id](const RemoteLogSet& s) { return s.id != id; });
        if (sets.empty()) {
            out.exitCode = 2;
            out.errorText =
                "the filter set " + ws.mFilter.asText(FilterField::Name) + " has no remote folder";
            return out;
        }
    } else if (sets.empty()) {
        out.exitCode = 2;
        out.errorText =
            "no stored filter set has a remote folder; give one with --add-filter ... --remote DIR";
        return out;
    }
    // The server access comes from the settings file, and the period is the --from/--to or
    // --period range.
    const FtpDownloadResult result =
        runFtpDownload(ftpAccessFrom(settings), sets, {o.firstDay, o.lastDay}, feedback);
    // A failure text is reported before a stop, and both end with exit code 1.
    if (result.failure) {
        out.exitCode = 1;
        out.errorText = *result.failure;
    } else if (result.stopped) {
        out.exitCode = 1;
        out.errorText = ftp_text::kStopped;
    }
    return out;
}

} // namespace

namespace {

// A RunOutput with no printed text, only the exit code and the message.
RunOutput failed(int exitCode, std::string text) {
    RunOutput out;
    out.exitCode = exitCode;
    out.errorText = std::move(text);
    return out;
}

// With no --filter the price period goes to the first stored set; an empty table fails with exit
// code 2.
RunOutput addPricePeriod(const Options& o, TableFileStore& store, const AppPaths& paths, Workspace& ws) {
    if (!selectFilterSet(ws.mFilter, o.filterSet))
        return failed(2, ws.mFilter.storedRows() == 0 ? "no stored filter sets: add one first"
                                                      : "no filter set named " + o.filterSet);
    RecordTable& prices = ws.mPrice;
    try {
        // A StoreError from any step cancels the row, so no half-filled row remains in the table.
        prices.insertRow();
        prices.setField(PriceField::IDFilter, ws.mFilter.cell(FilterField::ID));
        prices.setField(PriceField::BPer, Cell::real(o.priceBegin));
        prices.setField(PriceField::EPer, Cell::real(o.priceEnd));
        prices.setField(PriceField::Price, Cell::real(o.price));
        prices.postRow();
    } catch (const StoreError& e) {
        prices.cancelRow();
        return failed(1, e.text());
    }
    // The table shows the current set's periods only; the file keeps those of every set.
    prices.clearKeyRange();
    // The folder is made before saving, since a run may be the first to write into it.
    if (auto failure = ensureDataFolder(paths)) return failed(1, *failure);
    if (auto failure = store.saveTable(prices)) return failed(1, *failure);
    RunOutput out;
    // The confirmation repeats the times and price as they were read after snapping, and names the
    // set they belong to.
    out.text = "Добавлен период цены: " + periodTimeText(o.priceBegin) + "-" + periodTimeText(o.priceEnd) +
               " " + priceEntryText(o.price) + " (" + ws.mFilter.asText(FilterField::Name) + ")\n";
    return out;
}

RunOutput addRule(const Options& o, IniFile& ini, Settings& settings, Workspace& ws) {
    // Reads the settings' rules into the workspace, adds the rule or replaces a matching one, and
    // puts the list back into settings before the settings file is written. The callback passed to
    // addOrUpdate returns true for any text.
    ws.rules.load(settings);
    const Rules::EditResult edit = ws.rules.addOrUpdate(o.ruleValue, o.ruleType, o.ruleColour, !o.ruleHidden,
                                                        [](const std::string&) { return true; });
    ws.rules.store(settings);
    try {
        writeIniFile(ini, settings);
    } catch (const std::exception& e) {
        return failed(1, failureText(e));
    }
    RunOutput out;
    // Says whether the rule replaced one or was added, and quotes the title of the rule at the
    // index addOrUpdate reported.
    out.text = std::string(edit.outcome == Rules::EditOutcome::Replaced ? "Обновлено" : "Добавлено") +
               " правило: " + settings.rules[size_t(edit.index)].title + "\n";
    return out;
}

RunOutput scanHostNames(const Options& o, TableFileStore& store, const AppPaths& paths, Workspace& ws,
                        Feedback& feedback) {
    RunOutput out;
    SystemNameService service;
    NetworkScanner scanner(service, ws.hostNames);
    // Each address the scan reaches becomes one output line: its text, a tab, the name found or
    // --- when there is none, and a tab with + when the name was newly added.
    const ScanResult scan = scanner.scan(o.scanMask, feedback, [&](const ScannedAddress& a) {
        out.text += a.text + "\t" + (a.name ? *a.name : std::string("---")) + (a.added ? "\t+" : "") + "\n";
    });
    // A bad mask returns exit code 2 with the scanner's message, dropping any lines gathered so
    // far.
    if (scan.end == ScanResult::End::BadMask) return failed(2, scan.error);
    out.text += "Добавлено имен хостов: " + std::to_string(scan.added) +
                (scan.end == ScanResult::End::Stopped ? " (сканирование прервано)" : "") + "\n";
    // The host-name table is saved only when the scan added names; a failure to save keeps the
    // printed lines but sets exit code 1.
    if (scan.added > 0) {
        std::optional<std::string> failure = ensureDataFolder(paths);
        if (!failure) failure = store.saveTable(ws.mResolv);
        if (failure) {
            out.exitCode = 1;
            out.errorText = *failure;
        }
    }
    return out;
}

} // namespace

// Paths default to the program's own and are replaced one by one by --data and --ini. A
// store-changing command locks the data folder before anything is loaded, and the lock lives until
// the function returns. Each command returns as soon as it has done its work; the rest of the
// function is the analysis.
RunOutput runReport(const Options& o, Feedback& feedback) {
    Workspace ws;
    RunOutput out;
    AppPaths paths = defaultAppPaths();
    if (!o.dataDir.empty()) paths.dataDir = o.dataDir;
    if (!o.iniFile.empty()) paths.iniFile = o.iniFile;
    TableFileStore store(paths.dataDir);
    IniFile ini;
    Settings settings;
    RunSettings runSettings = o.settings;

    // A run over logs named on the command line reads no stored data unless asked to.
    const bool useStore =
        o.storedFilterSet || o.command != Command::Analyse || !o.dataDir.empty() || !o.iniFile.empty();
    // Stays empty for commands that do not change stored tables.
    std::optional<FolderLock> dataLock;
    // The folder is made before holdFolder is asked to lock it; a failure there ends the run with
    // exit code 1.
    if (changesStoredTables(o.command)) {
        if (auto failure = ensureDataFolder(paths)) {
            out.exitCode = 1;
            out.errorText += *failure;
            return out;
        }
        // While another program holds the folder the callback shows a waiting status through the
        // feedback.
        dataLock.emplace(holdFolder(paths.dataDir, [&] {
            feedback.showStatus("Папка данных занята другой программой; ожидание...");
        }));
        if (!dataLock->held()) {
            out.exitCode = 1;
            out.errorText += dataLock->failure();
            return out;
        }
    }
    if (useStore) {
        // A table or settings file that cannot be opened adds a line to the error text, but the
        // run goes on with what it has.
        for (RecordTable* table : {&ws.mResolv, &ws.mFilter, &ws.mPrice})
            if (auto message = store.openTable(*table)) out.errorText += *message + "\n";
        if (auto message = ini.load(paths.iniFile)) out.errorText += *message + "\n";
        readSettings(ini, settings, &ws.mFilter, &ws.mResolv);
        ws.filterSets.initIdCounter();
        ws.hostNames.setAddrFromHttp(settings.AddrFromHTTP);
        // A value given on the command line beats the settings file; the byte unit always comes
        // from the settings when the store is used.
        if (!o.cpuGiven) runSettings.cpuUsage = settings.CPUsage;
        if (!o.resolvGiven) runSettings.resolv = settings.Resolv == 1;
        runSettings.byteUnit = byteUnitFromText(settings.OneMb);
    }
    ws.hostNames.setResolv(runSettings.resolv);

    if (o.command == Command::Import) {
        // A copy of the local network setting; the import may change it, and it is written back
        // only when the import says it set one.
        std::string lat = settings.LAT;
        const ImportResult imported = importServiceConfiguration(o.importFile, ws.mFilter, lat);
        if (!imported.ok()) {
            out.exitCode = 1;
            out.errorText += imported.error;
            return out;
        }
        // A file that was read in part, or that another program changed, is not saved over: the
        // run fails naming it.
        if (auto failure = store.saveTable(ws.mFilter)) {
            out.exitCode = 1;
            out.errorText += *failure;
            return out;
        }
        // The added sets are listed one per line under the count.
        out.text = "Добавлено наборов фильтров: " + std::to_string(imported.added.size()) + "\n";
        for (const auto& name : imported.added)
            out.text += "  " + name + "\n";
        if (imported.latSet) {
            // A failure to write the local network setting sets exit code 1 but keeps the report
            // of the sets, which are saved already.
            try {
                ini.writeString(ini_section::kMain, "LAT", lat);
                out.text += "Локальная сеть: " + lat + "\n";
            } catch (const std::exception& e) {
                out.exitCode = 1;
                out.errorText += failureText(e);
            }
        }
        return out;
    }

    if (o.command == Command::AddFilter) {
        try {
            // Host template and folder are only written when given, and the remote folder
            // likewise; a StoreError cancels the row and ends the run with exit code 1.
            ws.mFilter.insertRow();
            ws.mFilter.setField(FilterField::Name, Cell::text(o.source.name));
            ws.mFilter.setField(FilterField::Mask, Cell::text(o.source.mask));
            ws.mFilter.setField(FilterField::Path, Cell::text(o.source.path));
            if (!o.source.hostMask.empty()) {
                ws.mFilter.setField(FilterField::HostMask, Cell::text(o.source.hostMask));
                ws.mFilter.setField(FilterField::HostPath, Cell::text(o.source.hostPath));
            }
            if (!o.remotePath.empty()) ws.mFilter.setField(FilterField::rPath, Cell::text(o.remotePath));
            ws.mFilter.postRow();
        } catch (const StoreError& e) {
            ws.mFilter.cancelRow();
            out.exitCode = 1;
            out.errorText += e.text();
            return out;
        }
        // Read after postRow, so the confirmation quotes the ID the posted row carries.
        const int64_t id = ws.mFilter.asInt(FilterField::ID);
        if (auto failure = store.saveTable(ws.mFilter)) {
            out.exitCode = 1;
            out.errorText += *failure;
            return out;
        }
        out.text = "Добавлен набор фильтров: " + o.source.name + " (ID " + std::to_string(id) + ")\n";
        return out;
    }

    // The commands handled in their own functions; each returns here with its own output.
    if (o.command == Command::AddPrice) return addPricePeriod(o, store, paths, ws);
    if (o.command == Command::AddRule) return addRule(o, ini, settings, ws);
    if (o.command == Command::Scan) return scanHostNames(o, store, paths, ws, feedback);
    if (o.command == Command::Fetch) return fetchLogs(o, ws, settings, feedback);

    // A source from the command line, replaced by the selected stored set's folders and templates
    // when the run uses a stored set.
    LogSource source = o.source;
    if (o.storedFilterSet) {
        if (!selectFilterSet(ws.mFilter, o.filterSet)) {
            out.exitCode = 2;
            // An empty table and a name that matches no set get different messages, the first one
            // naming the table file's path.
            out.errorText += ws.mFilter.storedRows() == 0
                                 ? "no stored filter sets in " + store.pathOf(ws.mFilter.schema()) +
                                       "; add one with --add-filter or --import"
                                 : "no filter set named " + o.filterSet;
            return out;
        }
        source = ws.filterSets.currentLogSource();
    }

    // The rule switches start from the settings file; each of --only-rules, --mirror/--no-mirror
    // and --all-rules/--any-rule overrides just its own switch.
    if (o.rules) {
        ws.rules.load(settings);
        RuleSwitches switches{settings.OnlyRulez, settings.MirrorRulez, settings.AbsRulez};
        if (o.onlyRules) switches.only = *o.onlyRules;
        if (o.mirrorRules) switches.mirror = *o.mirrorRules;
        if (o.allRules) switches.all = *o.allRules;
        ws.rules.setSwitches(switches);
    }
    runSettings.rulesOn = o.rules;

    // A refusal ends the run with exit code 2 and no report; a failure still gives a report and is
    // reported after it.
    AnalysisResult result = runAnalysis(ws, source, o.firstDay, o.lastDay, runSettings, feedback);
    if (result.refusal) {
        out.exitCode = 2;
        out.errorText += *result.refusal;
        return out;
    }

    // View options narrow the loaded records; a recalculation then sums what they let through.
    TimeWindow window;
    // The run's own count and text stand unless view options sum the records again.
    size_t records = ws.mLog.storedRows();
    std::string recordCountText = result.recordCountText;
    // Only a run that loaded its records without failure is narrowed; otherwise the options are
    // passed over and window keeps its defaults.
    if (o.viewOptions() && !result.failure && ws.mLog.isOpen()) {
        if (o.addressGiven)
            ws.viewFilter.selectAddress(o.addressIsSource ? AddressSide::Source : AddressSide::Destination,
                                        o.address);
        // The slider positions from --window become times of day, and the mode chooses whether
        // records inside or outside that window are kept.
        window.begin = sliderTime(o.windowBegin);
        window.end = sliderTime(o.windowEnd);
        window.mode = o.outside ? WindowMode::Outside : WindowMode::Inside;
        ws.viewFilter.setWindowBegin(window.begin);
        ws.viewFilter.setWindowEnd(window.end);
        ws.viewFilter.setWindowMode(window.mode);
        ws.viewFilter.setDay(wholeDays(o.day));
        // Marks the records the filter lets through; recalculate then sums only those into the
        // summaries and chart and gives the new count and cost.
        applyViewFilter(ws.mLog, ws.viewFilter);
        RecalcInputs inputs;
        inputs.viewFilterOn = ws.viewFilter.isOn();
        inputs.day = wholeDays(o.day);
        inputs.window = window;
        inputs.byteUnit = runSettings.byteUnit;
        const RecalcResult recalc = recalculate(ws, ws.chart, inputs, feedback);
        records = recalc.recordCount;
        recordCountText = recalc.recordCountText;
        result.totalCost = recalc.chart.totalCost;
        result.costText = recalc.chart.costText;
    }

    // The chart is drawn as the window draws it with the same settings.
    const std::string title = std::string(kReportTitle) + periodCaptionSuffix(o.firstDay, o.lastDay);
    // The look comes from the settings and the application palette only when a chart is drawn,
    // since main creates the graphics application only in that case.
    ChartLook look;
    if (o.drawsChart()) look = chartLookFromSettings(settings, QGuiApplication::palette());

    switch (o.format) {
    case Format::Json:
        out.text = jsonReport(ws, result, runSettings.byteUnit, records);
        break;
    case Format::Csv:
        out.text = csvReport(ws);
        break;
    case Format::Text:
        // The clipboard text takes its period words from the time window, left at its defaults
        // when no view options were applied.
        out.text = clipboardReport(ws, o, captureWindowForReport(window));
        break;
    case Format::Html: {
        HtmlReportInput page;
        page.heading = title;
        // A set with no name, as a source from --path and --mask, is shown as its folder and
        // template.
        page.filterSetName = source.name.empty() ? source.path + "/" + source.mask : source.name;
        page.window.moveEnd(o.windowEnd);
        page.window.moveBegin(o.windowBegin);
        if (o.outside) page.window.toggleMode();
        page.statusText = result.statusText;
        if (result.failure) page.failure = *result.failure;
        page.errorReport = result.errorReport;
        page.recordCountText = recordCountText;
        page.costText = result.costText;
        // An explicit --unit wins over the settings file's size format.
        page.unit = sizeUnitFromIndex(o.unit >= 0 ? o.unit : settings.FormatSum);
        // The day column's place among the summary columns follows the same layout rule the window
        // uses for this period and the settings.
        page.dayColumnPosition = gridLayoutFor(o.firstDay, o.lastDay, settings.PozCountDay).dayColumnPosition;
        page.chartSvg = renderChartSvg(ws.chart, look, o.chartSize, fromUtf8(title)).toStdString();
        page.receivedColour = look.received.name().toStdString();
        page.sentColour = look.sent.name().toStdString();
        out.text = htmlReport(ws, page);
        break;
    }
    }
    // A failed run still prints whatever report it produced, but exits with 1 and appends the
    // failure.
    if (result.failure) {
        out.exitCode = 1;
        out.errorText += *result.failure;
    }

    // Later failures are added on a new line after any earlier message, and each one sets exit
    // code 1.
    const auto failed = [&out](const std::string& text) {
        out.exitCode = 1;
        if (!out.errorText.empty() && out.errorText.back() != '\n') out.errorText += '\n';
        out.errorText += text;
    };
    // The chart picture is written even after a failed analysis, with the same look, size and
    // title as the page's chart.
    if (!o.chartFile.empty())
        if (auto failure = writeChartFile(o.chartFile, ws.chart, look, o.chartSize, fromUtf8(title)))
            failed(*failure);
    // With --output the text goes to the file instead of standard output; it is cleared even when
    // writing fails, so only the error is reported.
    if (!o.outputFile.empty()) {
        if (auto failure = writeWholeFile(o.outputFile, out.text)) failed(*failure);
        out.text.clear();
    }
    return out;
}

} // namespace vdx::cli
