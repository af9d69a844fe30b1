// Staged move picker: moves handed out one at a time, best score first.
#ifndef GEN2008_MOVEPICK_H
#define GEN2008_MOVEPICK_H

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
    MoveList list; // the count and the main list
    MoveEntry deferred[128];
};

void pickerInit(Position *pos, MovePicker *mp, SearchData *sd, int depth, int quiescence, int quietChecks);
MoveEntry *pickerNext(Position *pos, MovePicker *mp, SearchData *sd, Bitboard pinned, Bitboard targets);
void scoreEvasions(Position *pos, MovePicker *mp, SearchData *sd);
inline int captureScore(Move m) { return 6 * moveCaptured(m) + movePromotion(m) - movePiece(m); }

#endif
