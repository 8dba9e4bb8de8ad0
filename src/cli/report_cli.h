#pragma once

#include "feedback.h"
#include "ingest/analysis_run.h"

#include <string>
#include <variant>
#include <vector>

namespace vdx::cli {

enum class Format { Text, Json };
enum class Command { Analyse, Import, AddFilter };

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
    bool cpuGiven = false;
    bool resolvGiven = false;
    DateTime firstDay = 0;
    DateTime lastDay = 0;
    RunSettings settings;
    Format format = Format::Text;
};

extern const char* const kUsage;

/// The options, or the text of what is wrong with the arguments.
std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args, DateTime today);

struct RunOutput {
    int exitCode = 0; ///< 0 ended normally, 1 a failure ended the run, 2 refused
    std::string text; ///< the report for standard output
    std::string errorText;
};

/// Runs the analysis the options describe and renders its report.
RunOutput runReport(const Options& options, Feedback& feedback);

} // namespace vdx::cli
