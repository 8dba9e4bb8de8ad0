// Times the loading of the table files and the configuration import at several sizes: a
// filters.cs and a resolv.cs of N rows (one in ten filter sets without an ID, so that the load
// hands out IDs as well), opened through the table-file store as the window opens them at start,
// and a configuration of N enabled filters imported into an empty filter-set table.
//
//   vdxbench_tables [ROWS...]      (default 10000 100000 1000000)

#include "config/filter_sets.h"
#include "config/table_file.h"
#include "session/workspace.h"
#include "tables/address.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace vdx;
namespace fs = std::filesystem;

// Names of the columns in Windows-1251: Название, Локальный путь, Имя хоста.
const std::string kName = "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5";
const std::string kPath = "\xCB\xEE\xEA\xE0\xEB\xFC\xED\xFB\xE9 \xEF\xF3\xF2\xFC";
const std::string kHost = "\xC8\xEC\xFF \xF5\xEE\xF1\xF2\xE0";

void writeFilters(const fs::path& file, size_t rows) {
    std::ofstream out(file, std::ios::binary);
    out << "\"" << kName << "\",\"Mask\",\"" << kPath << "\",\"ID\",\r\n";
    for (size_t i = 1; i <= rows; ++i) {
        out << "\"set " << i << "\",\"pack%%Y%%m%%d.txt\",\"D:\\Logs\\" << i << "\",";
        if (i % 10 != 0) out << "\"" << i << "\"";
        out << ",\r\n";
    }
}

// A scan of consecutive addresses from 10.0.0.1, as a network scan leaves the cache.
void writeHosts(const fs::path& file, size_t rows) {
    std::ofstream out(file, std::ios::binary);
    out << "\"IP\",\"" << kHost << "\",\"fromHttp\",\"IP \xE0\xE4\xF0\xE5\xF1\",\r\n";
    for (size_t i = 1; i <= rows; ++i) {
        const Address ip = 0x0A000000 + Address(i);
        out << "\"" << ip << "\",\"host-" << i << "\",\"False\",\"" << formatAddress(ip) << "\",\r\n";
    }
}

void writeConfiguration(const fs::path& file, size_t filters) {
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Config>\r\n"
           "  <LAT>10.0.0.0,10.0.255.255</LAT>\r\n";
    for (size_t i = 1; i <= filters; ++i)
        out << "  <Filter><PackLogEnable>1</PackLogEnable><Name>filter " << i
            << "</Name><PackLogFilenameTemplate>D:\\Logs\\" << i
            << "\\pack%Y%m%d.txt</PackLogFilenameTemplate><PackLogDbTable>pack</PackLogDbTable>"
               "<HostHeaderLogging><FileTemplate>D:\\Logs\\"
            << i << "\\http%Y%m%d.txt</FileTemplate><DbTable>http</DbTable></HostHeaderLogging></Filter>\r\n";
    out << "</Config>\r\n";
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void fail(const std::string& text) {
    std::fprintf(stderr, "vdxbench_tables: %s\n", text.c_str());
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {10000, 100000, 1000000};

    const fs::path dir = fs::temp_directory_path() / ("vdxbench-tables-" + std::to_string(::getpid()));
    std::printf("%10s %16s %16s %16s %12s\n", "rows", "filters.cs (s)", "resolv.cs (s)", "import (s)",
                "import MB");
    for (const size_t rows : sizes) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        writeFilters(dir / "filters.cs", rows);
        writeHosts(dir / "resolv.cs", rows);
        writeConfiguration(dir / "service.vdf", rows);

        Workspace loaded;
        TableFileStore store(dir.string());
        const double filters = seconds([&] {
            if (auto message = store.openTable(loaded.mFilter)) fail(*message);
        });
        const double hosts = seconds([&] {
            if (auto message = store.openTable(loaded.mResolv)) fail(*message);
        });
        if (loaded.mFilter.storedRows() != rows || loaded.mResolv.storedRows() != rows)
            fail("rows were lost while loading");

        Workspace imported;
        std::string lat;
        const double import = seconds([&] {
            const ImportResult result =
                importServiceConfiguration((dir / "service.vdf").string(), imported.mFilter, lat);
            if (!result.ok()) fail(result.error);
        });
        if (imported.mFilter.storedRows() != rows) fail("filter sets were lost in the import");
        std::printf("%10zu %16.3f %16.3f %16.3f %12.1f\n", rows, filters, hosts, import,
                    double(fs::file_size(dir / "service.vdf")) / 1e6);
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
