/*
 * Builds log file names from a folder and a date template, then walks the analysis period day by
 * day and reads each file with the parser of its kind. expandFileTemplate turns a day into a name,
 * and nativePath turns the stored backslash separators into slashes. walkPeriodFiles first lists
 * every day's name and whether that file exists, then reads the files in day order. Packet files
 * are handed in one list to a TrafficReading before any is read, and are then read by their index;
 * host files go to parseHostLog one at a time. The wholeFile flag of the shared state is set for a
 * single-file filter set and is cleared whenever the walk ends.
 */
#include "file_template.h"
#include "platform/feedback.h"

#include "analysis_state.h"
#include "host_log_parser.h"
#include "present/regional.h"
#include "traffic_log_parser.h"

#include <cmath>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace vdx {
namespace {

// Writes the last two decimal digits of v, zero-padded: 7 gives "07" and 2024 gives "24".
void appendTwoDigits(std::string& out, int v) {
    out += char('0' + v / 10 % 10);
    out += char('0' + v % 10);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string expandFileTemplate(std::string_view fileTemplate, DateTime t) {
    CivilDate date;
    CivilTime time;
    decodeDateTime(t, date, time);
    std::string out;
    out.reserve(fileTemplate.size() + 8);
    for (size_t i = 0; i < fileTemplate.size(); ++i) {
        const char c = fileTemplate[i];
        // A "%" that is the last character has no code after it, so it is copied as it is.
        if (c != '%' || i + 1 == fileTemplate.size()) {
            out += c;
            continue;
        }
        switch (fileTemplate[i + 1]) {
        case 'Y':
            out += std::to_string(date.year);
            break;
        case 'y':
            appendTwoDigits(out, date.year % 100);
            break;
        case 'm':
            appendTwoDigits(out, date.month);
            break;
        case 'M':
            out += regional().shortMonthNames[size_t(date.month - 1)];
            break;
        case 'd':
            appendTwoDigits(out, date.day);
            break;
        case 'h':
            appendTwoDigits(out, time.hour);
            break;
        // An unknown code copies only the "%" and does not skip the next character, so "%x" comes
        // out as "%x".
        default:
            out += c;
            continue;
        }
        // Steps over the code letter that was just expanded.
        ++i;
    }
    return out;
}

std::string exampleFileName(std::string_view folder, std::string_view fileTemplate, DateTime t) {
    std::string path(folder);
    path += '\\';
    path += expandFileTemplate(fileTemplate, t);
    return nativePath(path);
}

std::string nativePath(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

void walkPeriodFiles(std::string_view folder, std::string_view fileTemplate, LogKind kind,
                     std::string_view filterSetName, AnalysisState& state, Feedback& fb) {
    const std::string unexpanded = std::string(folder) + "\\" + std::string(fileTemplate);
    // Both names go through nativePath, so the comparison does not depend on which separator
    // either one was written with.
    const bool singleFile = nativePath(filterSetName) == nativePath(unexpanded);
    // The period counts both of its ends: first day 10 and last day 12 give 3 steps on the Period
    // bar.
    const double days = std::nearbyint(state.lastDay - state.firstDay + 1);
    fb.setProgressRange(Feedback::Bar::Period, days > 0 ? int(days) : 0);
    fb.setProgress(Feedback::Bar::Period, 0);

    // Clears wholeFile on every way out of the walk, exceptions included, so a single-file read
    // does not carry over to the next walk.
    struct WholeFileOff {
        AnalysisState& st;
        ~WholeFileOff() { st.wholeFile = false; }
    } offOnExit{state};

    // The names of the days, and which of them are new and exist. The packet logs among them are
    // known before the first is read, so that reader threads can read ahead across files.
    struct Day {
        std::string name;
        bool fresh = false;  // differs from the name of the day before
        bool exists = false; // then: a regular file of that name exists
    };
    std::vector<Day> walk;
    std::vector<TrafficReading::File> packetFiles;
    {
        std::string previous;
        DateTime day = state.firstDay;
        do {
            Day d;
            d.name = nativePath(expandFileTemplate(unexpanded, day));
            // A template coarser than a day, such as one with only %Y and %m, names the same file
            // on consecutive days; only the first of those days checks the file and reads it.
            if (d.name != previous) {
                previous = d.name;
                d.fresh = true;
                d.exists = isRegularFile(d.name);
                if (d.exists && kind == LogKind::Packet) packetFiles.push_back({d.name, singleFile});
            }
            walk.push_back(std::move(d));
            day += 1;
        } while (!(state.lastDay < day));
    }
    std::optional<TrafficReading> packets;
    if (!packetFiles.empty()) packets.emplace(state, fb, std::move(packetFiles));

    int position = 0;
    size_t packetFile = 0;
    // packetFile follows the order in which packetFiles was filled, because both take exactly the
    // fresh, existing days in walk order.
    for (const Day& d : walk) {
        fb.pump();
        if (d.fresh) {
            if (d.exists) {
                if (singleFile) state.wholeFile = true;
                if (kind == LogKind::Packet)
                    packets->read(packetFile++);
                else
                    parseHostLog(d.name, state, fb);
            } else {
                // A missing file is counted once per distinct name, under the kind being walked.
                ++(kind == LogKind::Packet ? state.missingPacketFiles : state.missingHostFiles);
            }
        }
        fb.setProgress(Feedback::Bar::Period, ++position);
        fb.refreshMemoryReadout();
    }
}

} // namespace vdx
