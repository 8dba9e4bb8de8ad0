// libFuzzer target for the table files: whatever a file holds, the rows read from it into the
// filter-set, price and host-name tables are written and read back unchanged, without a message,
// and writing them again gives the same bytes.

#include "config/table_file.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace vdx;

namespace {

namespace fs = std::filesystem;

// This process's scratch folder, made once and removed at exit.
const std::string& scratchFolder() {
    // The lambda runs once per process; mkdtemp fills in the six X's and creates the folder, and a
    // failure aborts before any input is tried.
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vdx-fuzz-table-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        // The path is kept in a static because the exit handler must be a lambda without captures
        // to pass to atexit.
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit([] {
            std::error_code ec;
            // The error_code form keeps a failed removal at exit from throwing.
            fs::remove_all(removeAtExit, ec);
        });
        return pattern;
    }();
    return folder;
}

std::string pathIn(const char* name) {
    return scratchFolder() + "/" + name;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so it compares equal only to another
    // empty read.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

[[noreturn]] void violated(const char* table, const char* rule) {
    std::fprintf(stderr, "invariant violated in %s: %s\n", table, rule);
    std::abort();
}

// Doubles are written with 15 significant digits, so a value read back is the written one.
bool sameReal(double a, double b) {
    // A stored NaN must survive the round trip, and NaN never equals itself, so two NaNs count as
    // the same.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (a == b) return true;
    // The tolerance is relative to a: 1.0 against 1.0 + 5e-15 differs by 5e-15, within 1e-14, so
    // it matches; with a at zero, any nonzero b fails.
    return std::fabs(a - b) <= std::fabs(a) * 1e-14;
}

bool sameRows(const RecordTable& a, const RecordTable& b) {
    // Rows are paired by their position among the visible rows, not by RowId, so the two tables
    // may number their rows differently.
    const auto rowsA = a.visibleRows();
    const auto rowsB = b.visibleRows();
    if (rowsA.size() != rowsB.size()) return false;
    for (size_t i = 0; i < rowsA.size(); ++i) {
        for (int f = 0; f < a.fieldCount(); ++f) {
            const RowId ra = rowsA[i], rb = rowsB[i];
            if (a.isNullAt(ra, f) != b.isNullAt(rb, f)) return false;
            // Both sides are null here, so there is no value to compare.
            if (a.isNullAt(ra, f)) continue;
            switch (a.field(f).type) {
            case FieldType::Text:
                if (a.textAt(ra, f) != b.textAt(rb, f)) return false;
                break;
            case FieldType::Double:
            case FieldType::Time:
            case FieldType::Date:
            case FieldType::DateTime:
                if (!sameReal(a.realAt(ra, f), b.realAt(rb, f))) return false;
                break;
            default:
                if (a.intAt(ra, f) != b.intAt(rb, f)) return false;
            }
        }
    }
    return true;
}

void checkTable(TableSchema (*schema)(), const std::string& input) {
    RecordTable first(schema());
    // The message from arbitrary input is ignored; only the state the load leaves behind is
    // checked.
    loadTableFile(first, input); // any message is fine for arbitrary input
    if (first.state() != RecordTable::EditState::Browse) violated(first.name().c_str(), "left editing");
    if (first.storedRows() > 0 && !first.hasCurrent()) violated(first.name().c_str(), "no current row");

    const std::string written = pathIn("written.cs");
    if (saveTableFile(first, written, true)) violated(first.name().c_str(), "save failed");
    RecordTable second(schema());
    // A file this code has just written must load without any message.
    if (loadTableFile(second, written)) violated(first.name().c_str(), "own file gave a message");
    if (!sameRows(first, second)) violated(first.name().c_str(), "rows changed on the way through the file");

    const std::string again = pathIn("again.cs");
    if (saveTableFile(second, again, false)) violated(first.name().c_str(), "second save failed");
    // The two saves differ only in their last argument, and the rows are the same, so the bytes
    // must match exactly.
    if (readBytes(again) != readBytes(written)) violated(first.name().c_str(), "second write differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = pathIn("input.cs");
    {
        std::FILE* f = std::fopen(input.c_str(), "wb");
        if (!f) std::abort();
        if (size && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    // The same bytes are loaded into each schema in turn, and each call overwrites written.cs and
    // again.cs.
    checkTable(filterSchema, input);
    checkTable(priceSchema, input);
    checkTable(resolvSchema, input);
    return 0;
}
