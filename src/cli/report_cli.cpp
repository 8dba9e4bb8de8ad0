#include "report_cli.h"

#include "config/app_paths.h"
#include "config/filter_sets.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "config/table_file.h"
#include "ingest/analysis_run.h"
#include "json_writer.h"
#include "present/byte_count.h"
#include "present/chart_series.h"
#include "present/datetime_format.h"
#include "present/number_format.h"
#include "report/cost.h"
#include "tables/address.h"
#include "tables/schemas.h"
#include "tables/text_fold.h"
#include "workspace.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace vdx::cli {

const char* const kUsage =
    "usage: vdxreport [--file PATH | --path DIR --mask TEMPLATE [--host-path DIR --host-mask TEMPLATE]\n"
    "                  | --filter NAME|ID] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--cpu 0..10] [--resolv "
    "0|1]\n"
    "                 [--format json|text] [--data DIR] [--ini FILE]\n"
    "       vdxreport --import FILE [--data DIR] [--ini FILE]\n"
    "       vdxreport --add-filter NAME --path DIR --mask TEMPLATE [--host-path DIR --host-mask TEMPLATE]\n"
    "                 [--remote DIR] [--data DIR] [--ini FILE]\n"
    "Analyses the packet logs (and HTTP host logs) of a period and prints the summaries; without\n"
    "--file or --path it analyses a stored filter set (the first one unless --filter names one)\n"
    "with its settings. --import and --add-filter add filter sets to the table file.\n"
    "Templates take %Y %y %m %M %d %h; the period defaults to today.\n";

namespace {

bool parseIsoDate(std::string_view text, DateTime& out) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int64_t y = 0, m = 0, d = 0;
    if (!parseDecimalInt(text.substr(0, 4), y) || !parseDecimalInt(text.substr(5, 2), m) ||
        !parseDecimalInt(text.substr(8, 2), d) || !isValidDate(int(y), int(m), int(d)))
        return false;
    out = encodeDate(int(y), int(m), int(d));
    return true;
}

std::string isoDate(DateTime t) {
    return formatDateTimeText("yyyy-mm-dd", t);
}

} // namespace

std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args, DateTime today) {
    Options o;
    o.firstDay = o.lastDay = today;
    bool haveFrom = false, haveTo = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        }
        auto next = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        const std::string* v = nullptr;
        if (a == "--file" || a == "--path" || a == "--mask" || a == "--host-path" || a == "--host-mask" ||
            a == "--from" || a == "--to" || a == "--cpu" || a == "--resolv" || a == "--format" ||
            a == "--data" || a == "--ini" || a == "--filter" || a == "--import" || a == "--add-filter" ||
            a == "--remote") {
            v = next();
            if (!v) return "option " + a + " needs a value";
        } else {
            return "unknown argument: " + a;
        }
        if (a == "--data") {
            o.dataDir = *v;
        } else if (a == "--ini") {
            o.iniFile = *v;
        } else if (a == "--filter") {
            o.storedFilterSet = true;
            o.filterSet = *v;
        } else if (a == "--import") {
            o.command = Command::Import;
            o.importFile = *v;
        } else if (a == "--add-filter") {
            o.command = Command::AddFilter;
            o.source.name = *v;
        } else if (a == "--remote") {
            o.remotePath = *v;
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
            int64_t n = -1;
            if (!parseDecimalInt(*v, n) || n < 0 || n > 10) return "--cpu takes a number from 0 to 10";
            o.settings.cpuUsage = int(n);
            o.cpuGiven = true;
        } else if (a == "--resolv") {
            if (*v != "0" && *v != "1") return "--resolv takes 0 or 1";
            o.settings.resolv = *v == "1";
            o.resolvGiven = true;
        } else if (a == "--format") {
            if (*v == "json")
                o.format = Format::Json;
            else if (*v == "text")
                o.format = Format::Text;
            else
                return "--format takes json or text";
        }
    }
    // One given end of the period makes a one-day period.
    if (haveFrom && !haveTo) o.lastDay = o.firstDay;
    if (haveTo && !haveFrom) o.firstDay = o.lastDay;

    if (o.command == Command::Import) {
        if (!o.file.empty() || !o.source.path.empty() || o.storedFilterSet)
            return "--import takes no log source";
        return o;
    }
    if (o.command == Command::AddFilter) {
        if (o.source.name.empty()) return "--add-filter needs a name";
        if (o.source.path.empty() || o.source.mask.empty()) return "--add-filter needs --path and --mask";
        if (!o.file.empty() || o.storedFilterSet) return "--add-filter takes no --file or --filter";
        if (o.source.hostPath.empty() != o.source.hostMask.empty())
            return "--host-path and --host-mask go together";
        return o;
    }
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
    if (periodTooLong(o.firstDay, o.lastDay)) return kPeriodTooLong;
    return o;
}

namespace {

void writeSummaryRows(JsonWriter& w, RecordTable& table, const HostNameCache& names) {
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

std::string jsonReport(Workspace& ws, const AnalysisResult& result, int64_t byteUnit) {
    JsonWriter w;
    w.beginObject();
    w.key("result");
    w.value(result.statusText);
    w.key("failure");
    result.failure ? w.value(*result.failure) : w.null();
    w.key("records");
    w.value(ws.mLog.storedRows());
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

void textRows(std::ostringstream& out, RecordTable& table, const char* title) {
    out << title << " (" << table.storedRows() << "):\n";
    out << formatValues("  %-15s %16s %16s %10s %5s  %s\n",
                        {"адрес", "принято", "послано", "записей", "дней", "последний день"});
    for (RowId r = 0; r < table.storedRows(); ++r) {
        out << formatValues("  %-15s %16s %16s %10s %5s  %s\n",
                            {formatAddress(table.intAt(r, SumField::IP)),
                             formatByteCount(double(table.intAt(r, SumField::SRecv)), SizeUnit::Bytes),
                             formatByteCount(double(table.intAt(r, SumField::SSent)), SizeUnit::Bytes),
                             formatValues("%.0n", {double(table.intAt(r, SumField::Count))}),
                             std::to_string(table.intAt(r, SumField::CountDay)),
                             isoDate(table.realAt(r, SumField::LastDay))});
    }
}

std::string textReport(Workspace& ws, const Options& o, const AnalysisResult& result) {
    std::ostringstream out;
    out << result.statusText << "\n";
    out << "Период: " << isoDate(o.firstDay) << " - " << isoDate(o.lastDay) << "\n";
    out << "Записей: " << ws.mLog.storedRows() << ", HTTP-запросов: " << ws.mHttp.storedRows()
        << ", время: " << result.elapsedText << "\n";
    out << "Всего принято - " << formatByteCount(ws.totals.received, SizeUnit::Bytes) << "\n";
    out << "Всего послано - " << formatByteCount(ws.totals.sent, SizeUnit::Bytes) << "\n";
    out << "IP ист. " << ws.totals.sourceCount << ", IP наз. " << ws.totals.destinationCount << "\n";
    if (!ws.state.errors.empty()) {
        out << "Ошибки в log-файлах (" << ws.state.errors.size() << "):\n";
        for (const auto& e : ws.state.errors)
            out << "  " << e << "\n";
    }
    out << "\n";
    textRows(out, ws.mSrc, "Источники");
    out << "\n";
    textRows(out, ws.mDst, "Назначения");
    return out.str();
}

} // namespace

namespace {

// Moves the filter-set table to the set the user named: an ID, else a name (exact, then in any
// letter case); the first set in ID order when none is named.
bool selectFilterSet(RecordTable& filters, const std::string& wanted) {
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

std::optional<std::string> saveFilterSets(TableFileStore& store, const AppPaths& paths, Workspace& ws) {
    if (auto failure = ensureDataFolder(paths)) return failure;
    return store.saveTable(ws.mFilter);
}

} // namespace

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
    if (useStore) {
        for (RecordTable* table : {&ws.mResolv, &ws.mFilter, &ws.mPrice})
            if (auto message = store.openTable(*table)) out.errorText += *message + "\n";
        ini.load(paths.iniFile);
        readSettings(ini, settings, &ws.mFilter, &ws.mResolv);
        ws.filterSets.initIdCounter();
        ws.hostNames.setAddrFromHttp(settings.AddrFromHTTP);
        if (!o.cpuGiven) runSettings.cpuUsage = settings.CPUsage;
        if (!o.resolvGiven) runSettings.resolv = settings.Resolv == 1;
        runSettings.byteUnit = byteUnitFromText(settings.OneMb);
    }
    ws.hostNames.setResolv(runSettings.resolv);

    if (o.command == Command::Import) {
        std::string lat = settings.LAT;
        const ImportResult imported = importServiceConfiguration(o.importFile, ws.mFilter, lat);
        if (!imported.ok()) {
            out.exitCode = 1;
            out.errorText += imported.error;
            return out;
        }
        if (auto failure = saveFilterSets(store, paths, ws)) {
            out.exitCode = 1;
            out.errorText += *failure;
            return out;
        }
        out.text = "Добавлено наборов фильтров: " + std::to_string(imported.added.size()) + "\n";
        for (const auto& name : imported.added)
            out.text += "  " + name + "\n";
        if (imported.latSet) {
            try {
                ini.writeString(ini_section::kMain, "LAT", lat);
                out.text += "Локальная сеть: " + lat + "\n";
            } catch (const std::exception& e) {
                out.exitCode = 1;
                out.errorText += e.what();
            }
        }
        return out;
    }

    if (o.command == Command::AddFilter) {
        try {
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
            out.errorText += e.what();
            return out;
        }
        const int64_t id = ws.mFilter.asInt(FilterField::ID);
        if (auto failure = saveFilterSets(store, paths, ws)) {
            out.exitCode = 1;
            out.errorText += *failure;
            return out;
        }
        out.text = "Добавлен набор фильтров: " + o.source.name + " (ID " + std::to_string(id) + ")\n";
        return out;
    }

    LogSource source = o.source;
    if (o.storedFilterSet) {
        if (!selectFilterSet(ws.mFilter, o.filterSet)) {
            out.exitCode = 2;
            out.errorText += ws.mFilter.storedRows() == 0
                                 ? "no stored filter sets in " + store.pathOf(ws.mFilter.schema()) +
                                       "; add one with --add-filter or --import"
                                 : "no filter set named " + o.filterSet;
            return out;
        }
        source = ws.filterSets.currentLogSource();
    }

    AnalysisResult result = runAnalysis(ws, source, o.firstDay, o.lastDay, runSettings, feedback);
    if (result.refusal) {
        out.exitCode = 2;
        out.errorText += *result.refusal;
        return out;
    }
    out.text =
        o.format == Format::Json ? jsonReport(ws, result, runSettings.byteUnit) : textReport(ws, o, result);
    if (result.failure) {
        out.exitCode = 1;
        out.errorText += *result.failure;
    }
    return out;
}

} // namespace vdx::cli
