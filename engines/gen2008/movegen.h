// Move generation: captures, quiet moves, evasions, quiet checks, legal moves.
#ifndef GEN2008_MOVEGEN_H
#define GEN2008_MOVEGEN_H

#include "position.h"

// Each with the picker's score, captureScore.
void generateCaptures(const Position *pos, MoveList *list, Bitboard targets);
void generateQuiets(const Position *pos, MoveList *list);
// The same with each move's score from the side's half of the history
// table (history + side * 512: historyIndex without the side).
void generateQuiets(const Position *pos, MoveList *list, const int *history);
void generateEvasions(const Position *pos, MoveList *list);
// discoverers: the side's discovered-check candidates (discoveredCheckers).
void generateQuietChecks(const Position *pos, MoveList *list, Bitboard discoverers);
void generateQuietChecks(const Position *pos, MoveList *list, Bitboard discoverers, const int *history);
void generateLegalMoves(const Position *pos, MoveList *list);
// testKingStep false: a king step (not a castling) that is valid but for
// the safety of its square answers 1; the caller tests the square.
int moveIsValid(const Position *pos, Move move, Bitboard pinned, bool testKingStep = true);

#endif
