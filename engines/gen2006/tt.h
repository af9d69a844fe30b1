// Transposition table: best move and separate lower and upper bounds per position.
#ifndef GEN2006_TT_H
#define GEN2006_TT_H

#include <cstddef>
#include <cstdint>

#include "types.h"

namespace sloam {

struct TransEntry {
    uint32_t lock;     // lower 32 bits of the position key
    uint32_t word;     // bits 0-20 move, 21-30 date, 31 mate-threat flag
    uint8_t depth;
    uint8_t move_depth;
    uint8_t upper_depth;
    uint8_t lower_depth;
    int16_t upper;
    int16_t lower;
};
static_assert(sizeof(TransEntry) == 16, "table entries are 16 bytes");

struct TransTable {
    TransEntry *table;
    uint32_t count;  // index positions + 3
    uint32_t mask;   // index positions - 1
    uint32_t date;
    uint32_t used;
    uint32_t probes, hits, stores, storehits, samedate;
};

extern TransTable tt;

inline int te_move(const TransEntry &e) { return int(e.word & 0x1FFFFF); }
inline int te_date(const TransEntry &e) { return int((e.word >> 21) & 1023); }
inline int te_flag(const TransEntry &e) { return int(e.word >> 31); }

// A table of bytes on huge pages where the system has them; released with free().
void *alloc_table(std::size_t bytes);
bool alloc_trans(uint32_t positions);
void init_trans(int mb);
void free_trans();
void clear_trans();
void trans_probe(TransTable *t, uint64_t hash, int *move, int *lower_depth, int *upper_depth,
                 int *lower, int *upper, int *flag);
void trans_store(TransTable *t, uint64_t hash, int move, int depth, int lower, int upper, int flag);
// Seeds a position with a move and empty bounds (root and principal variation).
void trans_seed(TransTable *t, uint64_t hash, int move);
int trans_hashfull(const TransTable *t);

} // namespace sloam

#endif
