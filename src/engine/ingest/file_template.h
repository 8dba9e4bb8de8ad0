#pragma once

#include "tables/datetime.h"

#include <string>
#include <string_view>

namespace vdx {

struct AnalysisState;
class Feedback;

/// Replaces "%Y", "%y", "%m", "%M", "%d" and "%h" by the parts of t; other text, other "%"
/// sequences included, is copied unchanged.
std::string expandFileTemplate(std::string_view fileTemplate, DateTime t);

/// Folders and templates are written with "\" between names; this system's separator is "/".
std::string nativePath(std::string_view path);

/// The file a folder and a template name at time t, as the options dialog shows it in a group's
/// hint: folder + "\" + the expanded template, in this system's separators.
std::string exampleFileName(std::string_view folder, std::string_view fileTemplate, DateTime t);

enum class LogKind { Packet, Host };

/// Walks the days of the period and reads every distinct existing file that folder + "\" +
/// template names for them, with the parser of the kind; counts the names that do not exist.
/// A filter set whose name equals folder + "\" + template is a single file read whole.
void walkPeriodFiles(std::string_view folder, std::string_view fileTemplate, LogKind kind,
                     std::string_view filterSetName, AnalysisState& state, Feedback& feedback);

} // namespace vdx
