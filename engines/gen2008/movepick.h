// Staged move picker: moves handed out one at a time, best score first.
#ifndef GEN2008_MOVEPICK_H
#define GEN2008_MOVEPICK_H

#include "attacks.h"
#include "position.h"

struct SearchData;

enum {
    STAGE_EVASIONS = 1,
    STAGE_HASH = 2,
    STAGE_CAPTURES = 3,
    STAGE_DEFERRED = 4,
    STAGE_KILLERS = 5,
    STAGE_QUIETS = 6,
    STAGE_Q_CAPTURES = 7,
    STAGE_Q_CHECKS = 8,
    STAGE_END = 9,
};

struct MovePicker {
    int32_t stage;
    int32_t nextStage;
    Move hashMove;
    Move killer1;
    Move killer2;
    int32_t ply;
    int32_t depth;
    int32_t side;
    int32_t cursor;
    int32_t quietChecks;
    int32_t deferredCount;
    int32_t pinsKnown;
    int32_t discKnown;
    int32_t attackedKnown;
    Bitboard attacked; // the squares the other side attacks, once attackedKnown is set
    Bitboard pinned; // the side's pinned pieces, once pinsKnown is set
    Bitboard disc;   // its discovered-check candidates, once discKnown is set
    MoveList list; // the count and the main list
    MoveEntry deferred[128];
};

// The side's discovered-check candidates, looked for at the first call.
inline Bitboard pickerDiscoverers(const Position *pos, MovePicker *mp)
{
    if (!mp->discKnown) {
        mp->disc = discoveredCheckers(pos, mp->side);
        mp->discKnown = 1;
    }
    return mp->disc;
}

void pickerInit(Position *pos, MovePicker *mp, SearchData *sd, int depth, int quiescence, int quietChecks);
// The next move, or nullptr. The side's pinned pieces are looked for when
// a move first needs the legality test: half of the quiescence nodes that
// come here hand out no move.
MoveEntry *pickerNext(Position *pos, MovePicker *mp, SearchData *sd, Bitboard targets);
void scoreEvasions(Position *pos, MovePicker *mp, SearchData *sd);

#endif
