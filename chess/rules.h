// A self-contained rule set on any TRedudebrett: attackers, pseudo-legal
// targets, attack and king tests, and the legality test of a move.
#pragma once

#include <string>
#include <vector>

#include "chess/board.h"

using TCellList = std::vector<int>;

// Attackers of one kind and side on target; 0 when done, -1 without a list
// or for a target outside the board array.
int QueenAttackers(int target, int side, const TRedudebrett& board, TCellList* list);
int RookAttackers(int target, int side, const TRedudebrett& board, TCellList* list);
int BishopAttackers(int target, int side, const TRedudebrett& board, TCellList* list);
int KnightAttackers(int target, int side, const TRedudebrett& board, TCellList* list);
int KingAttackers(int target, int side, const TRedudebrett& board, TCellList* list);
int PawnAttackers(int target, int side, const TRedudebrett& board, TCellList* list);

// True when a piece of -side attacks cell.
bool IsSquareAttacked(int cell, int side, const TRedudebrett& board);

// Pseudo-legal targets of the piece on from (own king safety not tested).
int QueenTargets(int from, int side, const TRedudebrett& board, TCellList* list);
int RookTargets(int from, int side, const TRedudebrett& board, TCellList* list);
int BishopTargets(int from, int side, const TRedudebrett& board, TCellList* list);
int KnightTargets(int from, int side, const TRedudebrett& board, TCellList* list);
int KingTargets(int from, const TZug& state, const TRedudebrett& board, TCellList* list);
int PawnTargets(int from, const TZug& state, const TRedudebrett& board, TCellList* list);

// Cell of the first king of that colour in square order a1..h8, or -1.
int FindKing(bool white, const TRedudebrett& board);

// Bytes 0..2 of move give the position, bytes 3 and 4 the move.
bool IsLegalMove(const TRedudebrett& board, const TZug& move);

// Messages of the PGN components, 1..6, German or English.
std::string MessageText(int number, bool english);
