/*
 * Allocates, clears and maintains two hash tables of the position, one of search results and one
 * of pawn entries. The low half of the key picks a bucket of four neighbouring search entries, and
 * the high half is the lock that identifies one of them. Search entries carry a date, so that a
 * store into a full bucket gives up old and shallow ones first. transNewDate moves the date on and
 * keeps the entries, while transClear empties them and sets the date back to 0.
 */
#include "tt.h"

#include <cstdlib>
#include <sys/mman.h>

#include "output.h"
#include "position.h"
#include "uci.h"

// Sizes are worked out in 64-bit arithmetic; a size that this process
// cannot hold gives 0 and is refused like a failed allocation.
uint64_t transEntryCount(int64_t megabytes)
{
    if (megabytes < 4)
        megabytes = 16;
    if (megabytes > (int64_t(1) << 20))
        return 0;
    // p ends as the first power of two above the byte count, so p / 32 counts the 16-byte entries
    // of the largest power of two that fits: 100 MB gives 128 MB / 32 = 4194304 entries, which
    // take 64 MB.
    uint64_t bytes = uint64_t(megabytes) << 20;
    uint64_t p = 1;
    while (p <= bytes)
        p <<= 1;
    return p / 32;
}

uint64_t pawnEntryCount(int64_t n)
{
    if (n < 0 || n > 40)
        return 0;
    return uint64_t(1) << n;
}

// Whole 2 MB pages, aligned to them, and the kernel asked to back them with
// huge pages: a probe then rarely misses the address translation cache.
// Released with free(); nullptr when the memory is not there.
static void *allocTable(size_t bytes)
{
    const size_t page = size_t(2) << 20;
    // Leaves room for the rounding up below, which could otherwise wrap.
    if (bytes > SIZE_MAX - page)
        return nullptr;
    size_t size = (bytes + page - 1) / page * page;
    void *p = nullptr;
    if (posix_memalign(&p, page, size) != 0)
        return nullptr;
    madvise(p, size, MADV_HUGEPAGE);
    return p;
}

// The widest possible bounds, so an empty entry that happens to match a lock of 0 claims nothing
// about the score.
static const TransEntry emptyTrans = {0, 0, 10000, -10000, 0, 0, 0, 0};

int transAlloc(Position *pos, int64_t megabytes)
{
    uint64_t e = transEntryCount(megabytes);
    TransEntry *table = nullptr;
    // A bucket can start at index e - 1 and spans four entries, so three extra ones keep it inside
    // the table.
    if (e != 0 && (e + 3) <= SIZE_MAX / sizeof(TransEntry))
        table = static_cast<TransEntry *>(allocTable(size_t(e + 3) * sizeof(TransEntry)));
    if (!table) {
        printLeveled(OUT_STDOUT | OUT_LOG, "info string Not enough memory to allocate transposition table.\n");
        if (!pos->trans)
            uciQuit(pos); // no table to keep at start-up
        return 0;
    }
    // The old table goes only once the new one exists, so a failure leaves it usable; for a moment
    // both take up memory.
    std::free(pos->trans);
    pos->trans = table;
    pos->transCount = e + 3;
    pos->transMask = e - 1;
    transClear(pos);
    return 1;
}

void transFree(Position *pos)
{
    std::free(pos->trans);
    pos->trans = nullptr;
    pos->transCount = 0;
    pos->transMask = 0;
}

void transNewDate(Position *pos, int date)
{
    pos->transDate = (date + 1) & 15;
    // The age of each date, wrapping at 16: at date 2 an entry of date 15 is 3 old.
    for (int i = 0; i < 16; i++)
        pos->transAge[i] = (pos->transDate - i) & 15;
    pos->transUsed = 1;
}

void transClear(Position *pos)
{
    transNewDate(pos, -1);
    for (uint64_t i = 0; i < pos->transCount; i++)
        pos->trans[i] = emptyTrans;
}


TransEntry *transProbe(Position *pos)
{
    return transProbeAt(pos->trans + (uint32_t(pos->hashKey) & pos->transMask), pos->hashKey, pos->transDate);
}

static inline int entryDate(const TransEntry *e) { return int(e->move >> 26) & 15; }

static inline uint8_t clampDepth(int depth) { return uint8_t(depth < 0 ? 0 : depth > 255 ? 255 : depth); }

void transStore(Position *pos, int depth, uint32_t move, int lower, int upper, int threat)
{
    uint32_t lock = uint32_t(pos->hashKey >> 32);
    uint64_t i = uint32_t(pos->hashKey) & pos->transMask;
    TransEntry *bucket = pos->trans + i;
    uint8_t d = clampDepth(depth);
    uint32_t dateBits = uint32_t(pos->transDate) << 26;
    for (int j = 0; j < 4; j++) {
        TransEntry *e = bucket + j;
        if (e->lock != lock)
            continue;
        if (entryDate(e) != pos->transDate)
            pos->transUsed++;
        uint32_t m = e->move & TT_MOVE_MASK;
        // A stored move gives way only to one from a deeper search; at equal depth the old one
        // stays.
        if (move != 0 && d > e->moveDepth) {
            m = move & TT_MOVE_MASK;
            e->moveDepth = d;
        }
        e->move = (m & ~TT_THREAT) | (threat ? TT_THREAT : 0) | dateBits;
        if (d > e->depth)
            e->depth = d;
        // 10000 and -10000 mean that there is no bound on that side. A real bound replaces one of
        // equal or smaller depth, and the two sides are kept independently.
        if (upper < 10000 && d >= e->upperDepth) {
            e->upper = int16_t(upper);
            e->upperDepth = d;
        }
        if (lower > -10000 && d >= e->lowerDepth) {
            e->lower = int16_t(lower);
            e->lowerDepth = d;
        }
        return;
    }
    TransEntry *victim = bucket;
    int best = -1000000;
    for (int j = 0; j < 4; j++) {
        TransEntry *e = bucket + j;
        // Depth is at most 255, so age decides first: an entry one date old at depth 200 scores 56
        // and is replaced before a current one at depth 0, which scores 0.
        int v = pos->transAge[entryDate(e)] * 256 - e->depth;
        if (v > best) {
            best = v;
            victim = e;
        }
    }
    if (entryDate(victim) != pos->transDate)
        pos->transUsed++;
    victim->lock = lock;
    victim->move = (move & TT_MOVE_MASK & ~TT_THREAT) | (threat ? TT_THREAT : 0) | dateBits;
    victim->depth = d;
    victim->moveDepth = move ? d : 0;
    victim->lower = int16_t(lower);
    victim->lowerDepth = lower > -10000 ? d : 0;
    victim->upper = int16_t(upper);
    victim->upperDepth = upper < 10000 ? d : 0;
}

int transHashfull(const Position *pos)
{
    if (pos->transCount == 0)
        return 0;
    return int(pos->transUsed * 1000 / pos->transCount);
}

int pawnTableAlloc(Position *pos, int64_t n)
{
    uint64_t e = pawnEntryCount(n);
    PawnEntry *table = nullptr;
    if (e != 0 && e <= SIZE_MAX / sizeof(PawnEntry))
        table = static_cast<PawnEntry *>(allocTable(size_t(e) * sizeof(PawnEntry)));
    if (!table) {
        printLeveled(OUT_STDOUT | OUT_LOG, "info string Not enough memory to allocate pawn table.\n");
        if (!pos->pawnTable)
            uciQuit(pos);
        return 0;
    }
    std::free(pos->pawnTable);
    pos->pawnTable = table;
    pos->pawnCount = e;
    pos->pawnMask = e - 1;
    pawnTableClear(pos);
    return 1;
}

void pawnTableFree(Position *pos)
{
    std::free(pos->pawnTable);
    pos->pawnTable = nullptr;
    pos->pawnCount = 0;
    pos->pawnMask = 0;
}

void pawnTableClear(Position *pos)
{
    for (uint64_t i = 0; i < pos->pawnCount; i++) {
        PawnEntry &p = pos->pawnTable[i];
        p.passed = 0;
        p.lock = 0;
        p.mg = 0;
        p.eg = 0;
        for (int z = 0; z < 6; z++)
            p.kingZone[z] = 0;
    }
    // Must follow the loop, which zeroes this entry too. The count test keeps a missing table from
    // being touched.
    if (pos->pawnCount > 0)
        for (int z = 0; z < 6; z++)
            pos->pawnTable[0].kingZone[z] = 16;
}
