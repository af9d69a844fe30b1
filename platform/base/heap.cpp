#include "platform/base/heap.h"

#include <cstdlib>  // defines __GLIBC__ where it applies
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void TuneHeap() {
#if defined(__GLIBC__)
    // glibc's first bound, kept fixed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
