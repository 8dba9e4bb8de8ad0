#include "column.h"

#include <cstdlib>
#include <new>

namespace vdx::detail {

void* allocateChunk(size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void* resizeChunk(void* p, size_t bytes) {
    void* q = std::realloc(p, bytes);
    if (!q) throw std::bad_alloc();
    return q;
}

void freeChunk(void* p) {
    std::free(p);
}

} // namespace vdx::detail
