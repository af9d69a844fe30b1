// Transposition table and pawn hash table.
#ifndef GEN2008_TT_H
#define GEN2008_TT_H

#include <cstdint>

struct Position;

struct TransEntry {
    uint32_t lock;
    uint32_t move; // bits 0-24 move, bit 25 threat, bits 26-31 date
    int16_t upper;
    int16_t lower;
    uint8_t depth;
    uint8_t moveDepth;
    uint8_t upperDepth;
    uint8_t lowerDepth;
};
static_assert(sizeof(TransEntry) == 16, "TransEntry is 16 bytes");

struct PawnEntry {
    uint64_t passed;
    uint32_t lock;
    int32_t mg;
    int32_t eg;
    int16_t kingZone[6];
};
static_assert(sizeof(PawnEntry) == 32, "PawnEntry is 32 bytes");

const uint32_t TT_MOVE_MASK = (1u << 25) - 1;
const uint32_t TT_THREAT = 1u << 25;

// Entry counts for a size; 0 when the size cannot be expressed.
uint64_t transEntryCount(int64_t megabytes);
uint64_t pawnEntryCount(int64_t log2Entries);

// Allocate and clear; on failure print the note and keep the old table.
// Return 1 on success.
int transAlloc(Position *pos, int64_t megabytes);
void transFree(Position *pos);
void transClear(Position *pos);
void transNewDate(Position *pos, int date);
// The entry of the position's key, its date made the table's; inline in
// the searches' probes.
inline TransEntry *transProbeAt(TransEntry *bucket, uint64_t key, int date)
{
    uint32_t lock = uint32_t(key >> 32);
    TransEntry *e = bucket;
    for (int j = 0; j < 4; j++, e++)
        if (e->lock == lock) {
            e->move = (e->move & ~(63u << 26)) | (uint32_t(date) << 26);
            return e;
        }
    return nullptr;
}
TransEntry *transProbe(Position *pos);
// Starts loading the bucket of a key that a search node will probe.
inline void transPrefetch(const TransEntry *table, uint64_t mask, uint64_t key)
{
    const TransEntry *b = table + (uint32_t(key) & mask);
    __builtin_prefetch(b);
    __builtin_prefetch(b + 3);
}
void transStore(Position *pos, int depth, uint32_t move, int lower, int upper, int threat);
int transHashfull(const Position *pos);

int pawnTableAlloc(Position *pos, int64_t log2Entries);
void pawnTableFree(Position *pos);
void pawnTableClear(Position *pos);

#endif
