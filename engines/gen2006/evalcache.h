// The evaluation cache and the pawn table, and the start-up allocation of all tables.
#ifndef GEN2006_EVALCACHE_H
#define GEN2006_EVALCACHE_H

#include <cstdint>

#include "types.h"

namespace sloam {

// The cache's 2^18 entries are indexed by the key's low 18 bits and locked by
// its low 32 bits: an entry keeps only the lock's other 14 bits (0-13) and the
// score as a signed 18-bit number (14-31), four bytes instead of eight, so
// that the table is 1 MB. Every evaluation stays inside 18 bits: a piece adds
// at most about 1,700 (a queen's value and its attacks next to the king), 62
// of them about 106,000. The lowest value marks an empty entry.
typedef uint32_t EvalEntry;

const int CACHE_INDEX_BITS = 18;
const uint32_t CACHE_TAG_MASK = (1u << (32 - CACHE_INDEX_BITS)) - 1;
const EvalEntry CACHE_EMPTY = 0x80000000u;

struct EvalCache {
    EvalEntry *table;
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
    EvalEntry e = c->table[uint32_t(hash) & c->mask];
    if ((e ^ (uint32_t(hash) >> CACHE_INDEX_BITS)) & CACHE_TAG_MASK) return 0;
    if (e == CACHE_EMPTY) return 0;
    *score = int32_t(e) >> (32 - CACHE_INDEX_BITS);
    return 1;
}
inline void cache_store(EvalCache *c, uint64_t hash, int score)
{
    c->table[uint32_t(hash) & c->mask] =
        (uint32_t(score) << (32 - CACHE_INDEX_BITS)) | (uint32_t(hash) >> CACHE_INDEX_BITS);
}

} // namespace sloam

#endif
