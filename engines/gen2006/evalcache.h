// The evaluation cache and the pawn table, and the start-up allocation of all tables.
#ifndef GEN2006_EVALCACHE_H
#define GEN2006_EVALCACHE_H

#include <climits>
#include <cstdint>

#include "types.h"

namespace sloam {

// The cache's 2^18 entries are indexed by the key's low 18 bits and locked by
// its low 32 bits: an entry keeps only the lock's other 14 bits (0-13) and the
// score as a signed 18-bit number (14-31), four bytes instead of eight, so
// that the table is 1 MB. Scores beyond +-131,071 come only from positions
// with far more material than a game has; their entries hold the lowest
// value, -131,072, and the score itself stands in wide, at the same index,
// where CACHE_WIDE_EMPTY marks an empty entry.
typedef uint32_t EvalEntry;

const int CACHE_INDEX_BITS = 18;
const int CACHE_SCORE_SHIFT = 32 - CACHE_INDEX_BITS;
const uint32_t CACHE_TAG_MASK = (1u << CACHE_SCORE_SHIFT) - 1;
const int CACHE_SCORE_MAX = (1 << (31 - CACHE_SCORE_SHIFT)) - 1;
const int32_t CACHE_WIDE_EMPTY = INT32_MIN;

struct EvalCache {
    EvalEntry *table;
    int32_t *wide;
    uint32_t count;
    uint32_t mask;
};

struct PawnEntry {
    BITBOARD passed;
    uint32_t lock;
    int16_t mg;  // White minus Black
    int16_t eg;
};
static_assert(sizeof(PawnEntry) == 16, "pawn entries are 16 bytes");

struct PawnTable {
    PawnEntry *table;
    uint32_t count;
    uint32_t mask;
};

extern EvalCache ct;
extern PawnTable pt;

// Allocates the transposition table, the cache and the pawn table at their start-up sizes.
bool alloc_hash_tables();
void free_hash_tables();
void clear_eval_tables();

inline int cache_probe(EvalCache *c, uint64_t hash, int *score)
{
    uint32_t i = uint32_t(hash) & c->mask;
    EvalEntry e = c->table[i];
    if ((e ^ (uint32_t(hash) >> CACHE_INDEX_BITS)) & CACHE_TAG_MASK) return 0;
    int s = int32_t(e) >> CACHE_SCORE_SHIFT;
    if (s < -CACHE_SCORE_MAX) {
        s = c->wide[i];
        if (s == CACHE_WIDE_EMPTY) return 0;
    }
    *score = s;
    return 1;
}
inline void cache_store(EvalCache *c, uint64_t hash, int score)
{
    uint32_t i = uint32_t(hash) & c->mask;
    int packed = score;
    if (score > CACHE_SCORE_MAX || score < -CACHE_SCORE_MAX) {
        c->wide[i] = score;
        packed = -CACHE_SCORE_MAX - 1;
    }
    c->table[i] = (uint32_t(packed) << CACHE_SCORE_SHIFT) | (uint32_t(hash) >> CACHE_INDEX_BITS);
}

} // namespace sloam

#endif
