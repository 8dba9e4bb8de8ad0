#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vdx {

struct AnalysisState;
class Feedback;

/// Reads one packet log: appends a traffic row for every record line of the period and adds
/// it to the accumulator under its source and its destination. Bad lines go to the error list;
/// a bad header date or time, an address or port out of range and a read error throw RunFailure.
/// A file that cannot be opened is passed over silently.
void parseTrafficLog(const std::string& path, AnalysisState& state, Feedback& feedback);

/// Reads the packet logs of a walk over a period, in order, with the state's reader threads.
///
/// The thread the run is on (the window's, in the window) stays the one that stores: it appends
/// the rows, adds them to the accumulator, keeps the error list, moves the progress bar, pauses
/// and lets events be handled, and looks at the stop flag exactly where reading the file line by
/// line would. The reader threads only read: each takes a chunk of a file (a part that starts at
/// a header after an empty line, so that it reads the same without what came before) and hands
/// back its rows in pieces, ahead of the storing, across files. A stop or a failure ends the
/// reading at the same line as the reading of one thread; what the readers read past it is
/// dropped. With no reader threads the run's own thread reads each file whole.
class TrafficReading {
public:
    struct File {
        std::string path;
        bool wholeFile = false; ///< read whatever the period (the file of a single-file filter set)
    };
    /// The files the walk will read, in the order it reads them.
    TrafficReading(AnalysisState& state, Feedback& feedback, std::vector<File> files);
    ~TrafficReading();
    TrafficReading(const TrafficReading&) = delete;
    TrafficReading& operator=(const TrafficReading&) = delete;

    /// Reads file i of the list; files are read in their order, each once.
    void read(size_t i);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vdx
