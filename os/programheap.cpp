#include "os/programheap.h"

#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void setUpProgramHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    // Blocks below this come from the heap; glibc's own threshold climbs to
    // the same bound, but only after each larger size was once handed back.
    constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
    // The free memory at the heap's top that is kept rather than returned:
    // more than a reading's heap ever holds, so that the heap keeps what it
    // once grew to.
    constexpr int kKeptFreeTop = 128 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
#endif
}
