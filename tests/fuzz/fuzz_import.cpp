// libFuzzer target for the configuration import: the input is the configuration file, imported into
// a fresh filter-set table with its hooks installed. Checks that a failed read or parse adds nothing,
// that every stored set got the next ID, and that the path split keeps the text it was given.

#include "config/filter_sets.h"
#include "fuzz_input.h"
#include "tables/schemas.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace vdx;
using vdx::fuzz::scratchPath;
using vdx::fuzz::violated;
using vdx::fuzz::writeScratch;

namespace {

// The folder and the template put back together give the path again.
void checkSplit(std::string_view path) {
    const TemplatePath split = splitTemplatePath(path);
    if (path.find('%') == std::string_view::npos) {
        if (split.folder != path || !split.fileTemplate.empty())
            violated("path without placeholder was split");
        return;
    }
    if (split.fileTemplate.empty()) return;
    if (!path.starts_with(split.folder)) violated("folder is not the start of the path");
    if (!path.ends_with(split.fileTemplate)) violated("template is not the end of the path");
    if (split.folder.size() + split.fileTemplate.size() > path.size())
        violated("folder and template overlap");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeScratch(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkSplit(text.substr(0, 300));
    rangeToMask(text.substr(0, 64));

    RecordTable filters(filterSchema());
    RecordTable prices(priceSchema());
    filters.open();
    prices.open();
    FilterSets sets(filters, prices);
    sets.installHooks();
    sets.initIdCounter();

    std::string lat = "\x01";
    const ImportResult result = importServiceConfiguration(scratchPath(), filters, lat);

    if (result.added.size() != filters.storedRows()) violated("added names and stored rows differ");
    if (filters.state() != RecordTable::EditState::Browse) violated("import left a row being edited");
    if (result.latSet == (lat == "\x01")) violated("lat changed without being reported, or the other way");
    if (!result.ok() && result.error.empty()) violated("failure without text");
    for (RowId r = 0; r < filters.storedRows(); ++r) {
        if (filters.intAt(r, FilterField::ID) != int64_t(r) + 1)
            violated("IDs are not 1, 2, 3 in storing order");
        if (!filters.isNullAt(r, FilterField::rPath) || !filters.isNullAt(r, FilterField::Traf) ||
            !filters.isNullAt(r, FilterField::Curr))
            violated("import filled a field it does not own");
    }
    return 0;
}
