#include "file_template.h"
#include "platform/feedback.h"

#include "analysis_state.h"
#include "host_log_parser.h"
#include "present/regional.h"
#include "traffic_log_parser.h"

#include <cmath>
#include <sys/stat.h>

namespace vdx {
namespace {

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
        default:
            out += c;
            continue;
        }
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
    const bool singleFile = nativePath(filterSetName) == nativePath(unexpanded);
    const double days = std::nearbyint(state.lastDay - state.firstDay + 1);
    fb.setProgressRange(Feedback::Bar::Period, days > 0 ? int(days) : 0);
    fb.setProgress(Feedback::Bar::Period, 0);

    struct WholeFileOff {
        AnalysisState& st;
        ~WholeFileOff() { st.wholeFile = false; }
    } offOnExit{state};

    std::string previous;
    int position = 0;
    DateTime day = state.firstDay;
    do {
        fb.pump();
        std::string name = nativePath(expandFileTemplate(unexpanded, day));
        if (name != previous) {
            previous = name;
            if (isRegularFile(name)) {
                if (singleFile) state.wholeFile = true;
                if (kind == LogKind::Packet)
                    parseTrafficLog(name, state, fb);
                else
                    parseHostLog(name, state, fb);
            } else {
                ++(kind == LogKind::Packet ? state.missingPacketFiles : state.missingHostFiles);
            }
        }
        day += 1;
        fb.setProgress(Feedback::Bar::Period, ++position);
        fb.refreshMemoryReadout();
    } while (!(state.lastDay < day));
}

} // namespace vdx
