#pragma once

#include <string>

namespace vdx {

struct AnalysisState;
class Feedback;

/// Reads one HTTP host log into the request table: one row per line of the period. Bad lines go
/// to the error list; a line without a date or time, an address out of range, a bad port and a
/// read error throw RunFailure. A file that cannot be opened is passed over silently.
void parseHostLog(const std::string& path, AnalysisState& state, Feedback& feedback);

/// Display text of a request kind and of a completion code.
std::string httpKindText(int kind);
std::string httpCompletionText(int completion);

} // namespace vdx
