#include "column.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace vdx::detail {

namespace {
constexpr size_t kChunkBytes = size_t(1) << 21;
}

void* allocateChunk(bool hugePage) {
    void* p = std::aligned_alloc(kChunkBytes, kChunkBytes);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (hugePage) ::madvise(p, kChunkBytes, MADV_HUGEPAGE);
#endif
    return p;
}

void freeChunk(void* p) { std::free(p); }

} // namespace vdx::detail
