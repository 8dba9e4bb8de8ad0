#pragma once

#include "present/byte_count.h"
#include "tables/record_table.h"

#include <string>
#include <utility>
#include <vector>

namespace vdx {

class Workspace;

/// What the cell texts of the tables depend on besides the stored values.
struct DisplayOptions {
    SizeUnit sizeUnit = SizeUnit::Bytes;
    /// The traffic table's time pattern: one day or a longer period.
    std::string logTimePattern = "hh:nn:ss";
};

/// Gives every field of the result tables with a display rule of its own its cell text while it
/// lives: sizes in the chosen unit, counts grouped, ports with "client", request kinds and
/// completions as words, addresses as dotted text or host names, times by their patterns. The
/// hooks read the options at every call; the destructor takes the hooks off again, so that no
/// table keeps a hook that reads options which are gone.
class DisplayHooks {
public:
    explicit DisplayHooks(Workspace& ws);
    ~DisplayHooks();
    DisplayHooks(const DisplayHooks&) = delete;
    DisplayHooks& operator=(const DisplayHooks&) = delete;

    DisplayOptions options;

private:
    void hook(RecordTable& table, int field, RecordTable::DisplayHook text);

    std::vector<std::pair<RecordTable*, int>> m_hooked;
};

} // namespace vdx
