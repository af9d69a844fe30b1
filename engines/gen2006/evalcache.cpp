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
    ct.wide = (int32_t *)malloc(262144 * sizeof(int32_t));
    pt.table = (PawnEntry *)alloc_table(131072 * sizeof(PawnEntry));
    if (!ct.table || !ct.wide || !pt.table) return false;
    ct.count = 1u << CACHE_INDEX_BITS;
    ct.mask = ct.count - 1;
    pt.count = 131072;
    pt.mask = 131071;
    clear_eval_tables();
    return true;
}

void free_hash_tables()
{
    free_trans();
    free(ct.table);
    free(ct.wide);
    free(pt.table);
    ct.table = nullptr;
    ct.wide = nullptr;
    pt.table = nullptr;
    ct.count = pt.count = 0;
}

void clear_eval_tables()
{
    // An empty cache answers only the key whose low 32 bits are 0, with 0, as
    // a table of zeroed locks and scores did: every other entry holds the
    // lowest value and an empty wide score.
    if (ct.table && ct.wide) {
        for (uint32_t i = 0; i < ct.count; i++) {
            ct.table[i] = EvalEntry(-CACHE_SCORE_MAX - 1) << CACHE_SCORE_SHIFT;
            ct.wide[i] = CACHE_WIDE_EMPTY;
        }
        ct.table[0] = 0;
    }
    if (pt.table) memset(pt.table, 0, sizeof(PawnEntry) * pt.count);
}

} // namespace sloam
