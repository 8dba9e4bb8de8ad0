#pragma once

#include "present/byte_count.h"

#include <string>

namespace vdx {

class Workspace;

/// What the cell texts of the tables depend on besides the stored values.
struct DisplayOptions {
    SizeUnit sizeUnit = SizeUnit::Bytes;
    /// The traffic table's time pattern: one day or a longer period.
    std::string logTimePattern = "hh:nn:ss";
};

/// Gives every field with a display rule of its own its cell text: sizes in the chosen unit,
/// counts grouped, ports with "client", request kinds and completions as words, addresses as
/// dotted text, times by their patterns. The hooks read options at every call.
void installDisplayHooks(Workspace& ws, const DisplayOptions& options);

} // namespace vdx
