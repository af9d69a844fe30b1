// Computer moves and suggestions: one dispatch (no legal move ends the game;
// the opening library first; else the built-in search on its own thread or
// an outside engine) and one completion for all three sources.
#pragma once

#include <memory>

class TThinkThread;

namespace game {

// The built-in player's search thread of the current or last computer move.
extern std::unique_ptr<TThinkThread> ThinkThread;
extern bool SuggestionActive;
extern bool SavedInCheckFlag;

void RequestComputerMove(bool suggestion);
void StartComputerMove(bool suggestion, bool probe, bool wait);
// Whether the side to move has any legal move at all (a one-ply search).
void ProbeMateBeforeEngineMove();
// Completes the move in MoveStack[0]. A move the generator does not list
// (a search stopped before it found one) gives way to the first legal move.
void FinishComputerMove();
// An outside engine's move in MoveStack[0]: completed only when it is
// exactly one of the position's legal moves (from, to and promotion piece);
// False, with nothing played, otherwise.
bool FinishEngineMove();
// The search thread has reported (MsgSearchDone): its result is taken over
// and the move completed.
void SearchDone();
// Ends a running search and drops its result.
void EndSearchThread();
// A new game: the search ends, and a completion still waiting stops.
void DropComputerMove();

// The number of legal moves of the side to move (the root list of the
// built-in player's generator, each tried and taken back).
int CountLegalMoves();

}  // namespace game
