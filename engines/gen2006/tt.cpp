// Transposition table in overlapping buckets of four entries.
#include "tt.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace sloam {

// Stores search results by position so that later visits can reuse bounds and moves. The low 32
// bits of the hash choose the first of four neighbouring entries and also serve as the lock.
// Probes refresh an entry's date, and stores use date and depth to pick what to overwrite. The
// table has to be allocated before a probe or store.
TransTable tt;

// The widest possible bounds prove nothing, so a hit on such an entry cannot cause a cutoff.
static const TransEntry empty_entry = {0, 0, 0, 0, 0, 0, 32767, -32767};

static void set_word(TransEntry &e, int move, uint32_t date, int flag)
{
    e.word = (uint32_t(move) & 0x1FFFFF) | ((date & 1023) << 21) | (uint32_t(flag & 1) << 31);
}

void clear_trans()
{
    for (uint32_t i = 0; i < tt.count; i++) tt.table[i] = empty_entry;
    tt.used = tt.probes = tt.hits = tt.stores = tt.storehits = tt.samedate = 0;
}

void *alloc_table(size_t bytes)
{
    // Whole 2 MB pages, aligned to them, and the kernel asked to back them with
    // huge pages: a probe then rarely misses the address translation cache.
    const size_t page = size_t(2) << 20;
    size_t size = (bytes + page - 1) / page * page;
    void *p = nullptr;
    if (posix_memalign(&p, page, size) != 0) return nullptr;
    // This is only a hint; the memory is usable even if the kernel declines, so the result is not
    // checked.
    madvise(p, size, MADV_HUGEPAGE);
    return p;
}

// positions must be a power of two, because positions - 1 serves as the index mask. The three
// extra entries let a bucket starting at the last index stay inside the table. The old table is
// freed first, so its contents are lost even on failure.
bool alloc_trans(uint32_t positions)
{
    free(tt.table);
    tt.table = (TransEntry *)alloc_table(sizeof(TransEntry) * (size_t(positions) + 3));
    if (!tt.table) {
        tt.count = 0;
        return false;
    }
    tt.count = positions + 3;
    tt.mask = positions - 1;
    clear_trans();
    return true;
}

void init_trans(int mb)
{
    if (mb <= 3) mb = 16;
    if (mb > 1024) mb = 1024;
    // Rounds down to a power of two: 100 MB would hold 6553600 entries, so 4194304 positions are
    // used.
    uint64_t fit = (uint64_t(mb) << 20) / sizeof(TransEntry);
    uint32_t positions = 1;
    while (uint64_t(positions) * 2 <= fit) positions *= 2;
    if (!alloc_trans(positions)) exit(1);
}

void free_trans()
{
    free(tt.table);
    tt.table = nullptr;
    tt.count = 0;
}

// Leaves the outputs untouched on a miss, so callers must preset them to no move and open bounds.
void trans_probe(TransTable *t, uint64_t hash, int *move, int *lower_depth, int *upper_depth,
                 int *lower, int *upper, int *flag)
{
    uint32_t key = uint32_t(hash);
    TransEntry *b = t->table + (key & t->mask);
    t->probes++;
    for (int i = 0; i < 4; i++) {
        TransEntry &e = b[i];
        if (e.lock != key) continue;
        t->hits++;
        if (uint32_t(te_date(e)) != (t->date & 1023)) set_word(e, te_move(e), t->date, te_flag(e));
        *move = te_move(e);
        *lower_depth = e.lower_depth;
        *upper_depth = e.upper_depth;
        *lower = e.lower;
        *upper = e.upper;
        *flag = te_flag(e);
    }
}

// The entry to overwrite: the oldest date first, then the smallest depth. The age is
// taken modulo the 10-bit date so that a long session still finds a victim.
static TransEntry *victim(TransTable *t, TransEntry *b, uint32_t key, TransEntry **same)
{
    TransEntry *best = nullptr;
    int bestval = 0x7FFFFFFF;
    *same = nullptr;
    for (int i = 0; i < 4; i++) {
        TransEntry &e = b[i];
        if (e.lock == key) {
            *same = &e;
            return nullptr;
        }
        int age = int((t->date - uint32_t(te_date(e))) & 1023);
        // Age outweighs any depth, as depth stays below 256. An entry one search old at depth 20
        // scores 261652 and goes before a current one at depth 1 with 261889.
        int val = (1023 - age) * 256 + e.depth;
        if (val < bestval) {
            bestval = val;
            best = &e;
        }
    }
    return best;
}

// Merges into an entry with the same key, otherwise replaces the victim. A bound of -32767 or
// 32767 means none was found, and the stored one is kept.
void trans_store(TransTable *t, uint64_t hash, int move, int depth, int lower, int upper, int flag)
{
    uint32_t key = uint32_t(hash);
    TransEntry *b = t->table + (key & t->mask);
    TransEntry *same;
    TransEntry *v = victim(t, b, key, &same);
    t->stores++;
    bool has_lower = lower > -32767, has_upper = upper < 32767;
    if (same) {
        TransEntry &e = *same;
        t->storehits++;
        int m = te_move(e);
        // A move is replaced only by one from a deeper search, whereas bounds also yield to equal
        // depth.
        if (move && e.move_depth < depth) {
            m = move;
            e.move_depth = uint8_t(depth);
        }
        set_word(e, m, t->date, flag);
        if (e.depth < depth) e.depth = uint8_t(depth);
        if (has_upper && e.upper_depth <= depth) {
            e.upper = int16_t(upper);
            e.upper_depth = uint8_t(depth);
        }
        if (has_lower && e.lower_depth <= depth) {
            e.lower = int16_t(lower);
            e.lower_depth = uint8_t(depth);
        }
        return;
    }
    TransEntry &e = *v;
    if (e.depth == 0) t->used++;
    if (uint32_t(te_date(e)) == (t->date & 1023)) t->samedate++;
    e.lock = key;
    e.depth = uint8_t(depth);
    set_word(e, move, t->date, flag);
    e.move_depth = uint8_t(move ? depth : 0);
    e.lower_depth = uint8_t(has_lower ? depth : 0);
    e.upper_depth = uint8_t(has_upper ? depth : 0);
    e.upper = int16_t(has_upper ? upper : 32767);
    e.lower = int16_t(has_lower ? lower : -32767);
}

// A known position keeps its move and bounds, with the date refreshed and the threat flag cleared.
// A new one gets depth 0, so any deeper result replaces its move.
void trans_seed(TransTable *t, uint64_t hash, int move)
{
    uint32_t key = uint32_t(hash);
    TransEntry *b = t->table + (key & t->mask);
    TransEntry *same;
    TransEntry *v = victim(t, b, key, &same);
    if (same) {
        set_word(*same, te_move(*same), t->date, 0);
        return;
    }
    TransEntry &e = *v;
    e = empty_entry;
    e.lock = key;
    set_word(e, move, t->date, 0);
}

int trans_hashfull(const TransTable *t)
{
    // Gives thousandths of the table, and 0 when none is allocated, which avoids a division by
    // zero.
    return t->count ? int(uint32_t(uint64_t(t->used) * 1000 / t->count)) : 0;
}

} // namespace sloam
