#pragma once

#include "chart_file.h"
#include "platform/feedback.h"
#include "session/analysis_run.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vdx::cli {

enum class Format { Text, Json, Csv, Html };
enum class Command { Analyse, Import, AddFilter, AddPrice, AddRule, Scan, Fetch };

struct Options {
    bool help = false;
    Command command = Command::Analyse;
    std::string file;
    LogSource source;
    /// Analyse a stored filter set (by name or ID; empty: the first one) instead of --file/--path.
    bool storedFilterSet = false;
    std::string filterSet;
    /// Where the table files and the settings file are; empty: next to the executable.
    std::string dataDir;
    std::string iniFile;
    std::string importFile;
    std::string remotePath;
    /// --add-price: a period of the chosen (or first) filter set.
    DateTime priceBegin = 0;
    DateTime priceEnd = 0;
    double price = 0;
    /// --add-rule: a ticked rule, replacing one of the same kind and value.
    int ruleType = -1;
    std::string ruleValue;
    int ruleColour = 0x0000FF;
    bool ruleHidden = false;
    /// --scan: the range mask whose names go into the host-name table.
    std::string scanMask;
    bool cpuGiven = false;
    bool resolvGiven = false;

    // View options, applied after loading and followed by a recalculation.
    bool addressGiven = false;
    bool addressIsSource = false;
    int64_t address = 0;
    bool windowGiven = false;
    int windowBegin = 0; ///< slider positions, 10-minute steps 0..144
    int windowEnd = 144;
    bool outside = false;
    DateTime day = 0;
    bool rules = false;
    std::optional<bool> onlyRules, mirrorRules, allRules;
    bool viewOptions() const { return addressGiven || windowGiven || outside || day != 0 || rules; }

    // The text report.
    bool noSources = false;
    bool noDestinations = false;
    bool noTotal = false;
    int unit = -1; ///< -1 plain numbers, else 0 bytes, 1 kilobytes, 2 megabytes
    DateTime firstDay = 0;
    DateTime lastDay = 0;
    RunSettings settings;
    Format format = Format::Text;
    /// The report goes to this file instead of standard output.
    std::string outputFile;
    /// The chart of the run as a picture, PNG or SVG by the file's extension.
    std::string chartFile;
    /// Size of the chart picture and of the chart in the HTML report, in pixels.
    QSize chartSize = kDefaultChartSize;

    /// The chart is drawn: the program needs a (display-less) graphics application first.
    bool drawsChart() const { return !chartFile.empty() || format == Format::Html; }
};

extern const char* const kUsage;

/// The options, or the text of what is wrong with the arguments.
std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args, DateTime today);

struct RunOutput {
    int exitCode = 0; ///< 0 ended normally, 1 a failure ended the run, 2 refused
    std::string text; ///< the report for standard output
    std::string errorText;
};

/// Runs the analysis the options describe and renders its report. --fetch runs the FTP download
/// instead; its status texts reach the feedback as they come (it needs a QCoreApplication).
RunOutput runReport(const Options& options, Feedback& feedback);

} // namespace vdx::cli
