// The record of the running search shared by the command loop, polling and search.
#ifndef GEN2006_SEARCHINFO_H
#define GEN2006_SEARCHINFO_H

#include <cstdint>

#include "types.h"

namespace sloam {

// Search states.
enum { STATE_STOPPED = 0, STATE_TIMED = 1, STATE_PONDER = 2, STATE_INFINITE = 3 };

struct SearchInfo {
    int state;
    int64_t start_time;   // clock values in milliseconds
    int64_t target_time;
    int64_t max_time;
    int64_t info_time;
    int iteration;
    int double_iteration;
    int root_move_number;
    int root_move;
    int best_changed;
    int obvious_move;
    int root_moves;
    int mate_iterations;
    int score;
    int prev_score;
    int root_eval;
    int seldepth;
    int ponder_option;
    // 1 from a ponder or infinite "go" until "ponderhit" or "stop" comes: no answer before.
    int held;
};

extern SearchInfo rsi;
// [0] best move, [1] expected reply, then the rest of the principal variation, ended by 0.
extern int result[MAXPLY + 2];

} // namespace sloam

#endif
