// Static evaluation from the side to move's point of view.
#ifndef GEN2008_EVALUATE_H
#define GEN2008_EVALUATE_H

#include "position.h"

int evaluate(Position *pos);
// evaluate() that keeps its unblended sums, from which evaluateFlipped()
// gives the value of the same position with the other side to move (a null
// move) where evaluateFlippable() says no other term reads the side.
struct EvalSums {
    int mg, eg, info;
};
int evaluateKeeping(Position *pos, EvalSums *sums);
int evaluateFlippable(const Position *pos);
int evaluateFlipped(const Position *pos, const EvalSums &sums);
// The same evaluation without the processor's population-count instruction,
// which evaluate() uses where it exists.
int evaluateAnyCpu(Position *pos);
// The unblended differences for the side to move and the material info.
void evaluateTerms(Position *pos, int *mg, int *eg, int *info);
PawnEntry *evalPawns(Position *pos, int *mg, int *eg);
void evalPieces(Position *pos, const PawnEntry *entry, int *mg, int *eg, int info);
Bitboard frontSpanWhite(Bitboard b);
Bitboard frontSpanBlack(Bitboard b);
int passerUnstoppable(const Position *pos, int square, int colour);
int passerEscorted(const Position *pos, int square, int colour);
int scaleByRank(int a, int b, int relativeRank);

#endif
