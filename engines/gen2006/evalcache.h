// The evaluation cache and the pawn table, and the start-up allocation of all tables.
#ifndef GEN2006_EVALCACHE_H
#define GEN2006_EVALCACHE_H

#include <cstdint>

#include "types.h"

namespace sloam {

struct EvalEntry {
    uint32_t lock;
    int32_t score;
};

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
    EvalEntry &e = c->table[uint32_t(hash) & c->mask];
    if (e.lock != uint32_t(hash)) return 0;
    *score = e.score;
    return 1;
}
void cache_store(EvalCache *c, uint64_t hash, int score);

} // namespace sloam

#endif
