#pragma once

#include <string>

namespace vdx {

struct AnalysisState;
class Feedback;

/// Reads one packet log: appends a traffic row for every record line of the period and adds
/// it to the accumulator under its source and its destination. Bad lines go to the error list;
/// a bad header date or time, an address or port out of range and a read error throw RunFailure.
/// A file that cannot be opened is passed over silently.
void parseTrafficLog(const std::string& path, AnalysisState& state, Feedback& feedback);

} // namespace vdx
