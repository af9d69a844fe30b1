// The search data record, iterative deepening and the searches.
#ifndef GEN2008_SEARCH_H
#define GEN2008_SEARCH_H

#include "types.h"

struct Position;

enum { STATUS_STOPPED = 0, STATUS_THINKING = 1, STATUS_PONDERING = 2, STATUS_ANALYSING = 3 };

// An evaluation made in this search: the position's key, its value and the
// unblended sums (EvalSums), kept where they fit in 16 bits.
struct EvalCacheEntry {
    uint64_t key;
    int16_t value, mg, eg, info;
};
const int EVAL_CACHE_SIZE = 1 << 14;

struct SearchData {
    int status;
    int depthLimited;
    int depthLimit;
    int searchMovesGiven;
    uint64_t timeLimited;
    uint64_t targetTime;
    uint64_t hardLimit;
    uint64_t nodeLimited;
    uint64_t nodeLimit;
    uint64_t polledAt;     // the node count at the last poll
    uint64_t pollInterval;
    uint64_t tickLimit;    // the node count at which a poll or the node limit is due (0: work it out)
    uint64_t nodes;
    uint64_t startTime;
    uint64_t lastInfoTime;
    uint64_t timeSlice;
    int scoreBeforeLast;
    int lastScore;
    int bestScore;
    int mateIterations;
    int moveNumber;
    int bestMoveChanges;
    int researching;
    int iterationDepth;
    int selectiveDepth;
    int rootMoveCount;
    Move bestMove;
    Move ponderMove;
    int history[1024];
    Move searchMoves[256];
    Move hashMove[MAX_PLY];
    Move killer1[MAX_PLY];
    Move killer2[MAX_PLY];
    int inCheck[MAX_PLY];
    int staticScore[MAX_PLY];
    alignas(64) EvalCacheEntry evalCache[EVAL_CACHE_SIZE];
};

inline int historyIndex(int side, Move m) { return (side * 512 + movePiece(m) * 64 + moveTo(m)) & 1023; }

void iterativeDeepening(Position *pos, SearchData *sd);
void searchTick(Position *pos, SearchData *sd);
int quiescence(Position *pos, SearchData *sd, int alpha, int beta, int budget, Move *pv);
int quiescenceInCheck(Position *pos, SearchData *sd, int alpha, int beta, int budget, Move *pv);
int zeroWindowSearch(Position *pos, SearchData *sd, int beta, int depth, Move *pv, int flags);
int checkEvasionSearch(Position *pos, SearchData *sd, int beta, int depth, Move *pv, int flags);
int pvSearch(Position *pos, SearchData *sd, int alpha, int beta, int depth, Move *pv);
int quietChecksWanted(int budget, int checkDepth);

#endif
