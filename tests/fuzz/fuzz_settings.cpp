// libFuzzer target for the settings file: loads the input as a settings file, reads every option
// with the old-section migrations into fresh tables, writes the settings over a copy of the file and
// checks that reading that file gives the same settings back.

#include "config/ini_file.h"
#include "config/settings.h"
#include "tables/record_table.h"
#include "tables/schemas.h"
#include "tables/text_fold.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

using namespace vdx;

namespace {

/// A folder of this process for the two files, removed at exit.
const std::string& scratchDir() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vdx-fuzz-ini-XXXXXX";
        if (!::mkdtemp(templ.data())) std::abort();
        static std::string removeAtExit;
        removeAtExit = templ;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return templ;
    }();
    return dir;
}

[[noreturn]] void violated(const char* rule) {
    std::fprintf(stderr, "invariant violated: %s\n", rule);
    std::abort();
}

/// Filter-set IDs as the filter-set table hands them out: one above the last.
void giveFilterIds(RecordTable& filters, int& lastId) {
    filters.setBeforeStore([&lastId](RecordTable& t) {
        if (t.isNull(FilterField::ID) || t.asInt(FilterField::ID) == 0)
            t.setField(FilterField::ID, Cell::integer(++lastId));
    });
}

std::set<std::string> foldedTitles(const Settings& s) {
    std::set<std::string> titles;
    for (const Settings::Rule& r : s.rules)
        titles.insert(foldCase(r.title));
    return titles;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = scratchDir() + "/input.ini";
    const std::string output = scratchDir() + "/output.ini";
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        if (size && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    } else {
        std::abort();
    }

    IniFile ini;
    ini.load(input);
    RecordTable filters(filterSchema()), resolv(resolvSchema());
    filters.open();
    resolv.open();
    int lastId = 0;
    giveFilterIds(filters, lastId);
    Settings s;
    readSettings(ini, s, &filters, &resolv);

    for (RowId r = 0; r < resolv.storedRows(); ++r)
        if (resolv.boolAt(r, ResolvField::fromHttp) || resolv.textAt(r, ResolvField::HostName).empty())
            violated("host name row from the settings file");

    // The writer changes the file as it is on disk: the copy stands for the file the settings were
    // read from, unchanged since.
    if (std::FILE* f = std::fopen(output.c_str(), "wb")) {
        if (size && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    } else {
        std::abort();
    }
    ini.setPath(output);
    try {
        writeIniFile(ini, s);
        storeWindowGeometry(ini, s);
    } catch (const IniWriteError&) {
        violated("scratch file not writable");
    }
    if (!s.sectionsToErase.empty()) violated("erase list kept after a write");

    IniFile written;
    written.load(output);
    if (written.hasSection(ini_section::kFilters) || written.hasSection(ini_section::kHostNames))
        violated("old section survived a write");
    if (!written.hasSection(ini_section::kMain) || !written.hasSection(ini_section::kCopyToBuffer))
        violated("fixed section missing after a write");

    Settings back;
    if (readSettings(written, back, nullptr, nullptr)) violated("written rule title needs completion");
    if (foldedTitles(back) != foldedTitles(s)) violated("rules changed on the way through the file");

    Settings expected = s;
    expected.FTPPass = s.storedPassword;
    expected.rules = back.rules;
    if (back != expected) violated("options changed on the way through the file");
    return 0;
}
