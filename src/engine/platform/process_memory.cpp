/*
 * Reports this process's resident size in bytes, read as a page count from the proc filesystem's
 * statm file.
 */
#include "process_memory.h"

#include <cstdio>
#include <unistd.h>

namespace vdx {

std::optional<uint64_t> residentMemoryBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return std::nullopt;
    unsigned long long size = 0, resident = 0;
    const int n = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    if (n != 2) return std::nullopt;
    // The second statm field counts pages, so it is scaled by the system page size.
    return uint64_t(resident) * uint64_t(::sysconf(_SC_PAGESIZE));
}

} // namespace vdx
