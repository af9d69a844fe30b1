#include "platform/base/codepages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__linux__)

// One mapping of /proc/self/smaps, and whether its pages may be dropped: a
// private, read-only mapping of a file with no page of its own.
struct TMapping {
    std::uintptr_t Lo = 0;
    std::uintptr_t Hi = 0;
    bool FilePages = false;
};

std::vector<TMapping> ReadMappings() {
    std::vector<TMapping> list;
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return list;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long lo = 0, hi = 0;
        char perms[8] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &lo, &hi, perms, &pathAt) >= 3 &&
            std::strchr(line, '-') < std::strchr(line, ' ')) {
            TMapping m;
            m.Lo = lo;
            m.Hi = hi;
            // "r-xp" or "r--p" with a path: the file's pages, mapped privately.
            m.FilePages = perms[0] == 'r' && perms[1] == '-' && perms[3] == 'p' && pathAt > 0 &&
                          line[pathAt] == '/';
            list.push_back(m);
            continue;
        }
        if (list.empty()) continue;
        unsigned long kb = 0;
        // A page written here is no longer the file's (Anonymous); a locked
        // one stays. (Private_Dirty counts the file's own pages not yet
        // written back too, as of a program just built.)
        if ((std::sscanf(line, "Anonymous: %lu", &kb) == 1 ||
             std::sscanf(line, "Locked: %lu", &kb) == 1) &&
            kb != 0)
            list.back().FilePages = false;
    }
    std::fclose(f);
    return list;
}

struct TRelease {
    const std::vector<TMapping>* Mappings = nullptr;
    std::uintptr_t Page = 4096;
    std::size_t Bytes = 0;
};

// Called by the loader for each loaded object, under its lock: the object
// stays mapped meanwhile.
int ReleaseObject(dl_phdr_info* info, std::size_t, void* data) {
    auto& r = *static_cast<TRelease*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) || ph.p_memsz == 0) continue;
        const std::uintptr_t from = (info->dlpi_addr + ph.p_vaddr) & ~(r.Page - 1);
        const std::uintptr_t to =
            (info->dlpi_addr + ph.p_vaddr + ph.p_memsz + r.Page - 1) & ~(r.Page - 1);
        // Every mapping the segment covers must be the file's pages alone.
        bool clean = true;
        bool any = false;
        for (const TMapping& m : *r.Mappings) {
            if (m.Hi <= from || m.Lo >= to) continue;
            any = true;
            clean = clean && m.FilePages;
        }
        if (!any || !clean) continue;
        if (madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0)
            r.Bytes += to - from;
    }
    return 0;
}

#endif

}  // namespace

std::size_t ReleaseLoadedCodePages() {
#if defined(__linux__)
    const std::vector<TMapping> mappings = ReadMappings();
    TRelease r;
    r.Mappings = &mappings;
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) r.Page = std::uintptr_t(page);
    dl_iterate_phdr(ReleaseObject, &r);
    return r.Bytes;
#else
    return 0;
#endif
}
