// Evaluation cache and pawn table storage.
#include "evalcache.h"

#include <cstdlib>
#include <cstring>

#include "tt.h"

namespace sloam {

EvalCache ct;
PawnTable pt;

bool alloc_hash_tables()
{
    if (!alloc_trans(262144)) return false;
    ct.table = (EvalEntry *)alloc_table(262144 * sizeof(EvalEntry));
    pt.table = (PawnEntry *)alloc_table(131072 * sizeof(PawnEntry));
    if (!ct.table || !pt.table) return false;
    memset(ct.table, 0, 262144 * sizeof(EvalEntry));
    memset(pt.table, 0, 131072 * sizeof(PawnEntry));
    ct.count = 262144;
    ct.mask = 262143;
    pt.count = 131072;
    pt.mask = 131071;
    return true;
}

void free_hash_tables()
{
    free_trans();
    free(ct.table);
    free(pt.table);
    ct.table = nullptr;
    pt.table = nullptr;
    ct.count = pt.count = 0;
}

void clear_eval_tables()
{
    if (ct.table) memset(ct.table, 0, sizeof(EvalEntry) * ct.count);
    if (pt.table) memset(pt.table, 0, sizeof(PawnEntry) * pt.count);
}

void cache_store(EvalCache *c, uint64_t hash, int score)
{
    EvalEntry &e = c->table[uint32_t(hash) & c->mask];
    e.lock = uint32_t(hash);
    e.score = score;
}

} // namespace sloam
