#include "platform/base/heap.h"

#include <cstdlib>  // defines __GLIBC__ where it applies
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void TuneHeap() {
#if defined(__GLIBC__)
    // glibc's first bound, kept fixed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Fixing that bound fixes the trim bound too (at 128 KB): every frame
    // then gave the heap's top back (the rasteriser's buffers freed at the
    // frame's end) and faulted it in again at the next frame's draws, about
    // 5 MB a frame. A scene's build still trims the heap itself (ReturnFreedMemory).
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
