// The global operator new of the slicer test binary, counting allocations on demand. Kept in its
// own file so no other code sees it inline.
#include <cstdlib>
#include <new>

#include "engine/slicer/alloc_count.h"

namespace {
bool gCounting = false;
int gAllocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace drelk::test {
void StartCountingAllocations() {
    gAllocations = 0;
    gCounting = true;
}
int StopCountingAllocations() {
    gCounting = false;
    return gAllocations;
}
}  // namespace drelk::test
