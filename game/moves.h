// The one gate of every human, network and library move (PlayMove), and the
// announcements of check and of the end of a game.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/pascal.h"

namespace game {

// Promotion: a piece code (negative for Black), or AskPromotion for the
// promotion dialog. True when the move is legal; with testOnly the position
// stays as it was. The caller moves the figure and passes the turn.
constexpr std::uint16_t AskPromotion = 65535;
bool PlayMove(int from, int to, bool testOnly, std::uint16_t promotion);
// Right after a human or network move (SideToMove still the mover's): True
// when the other side's king is attacked.
bool ShowCheck();
// "Check" with the glyph of the side in check, and the check sound.
void ShowCheckMessage(int sideInCheck, TColor color, TColor shadowColor);
// sideIndex: the mated side (0 White, 1 Black).
void AnnounceCheckmate(int sideIndex);
// Ends the game when MatedFlag is set, and records its result.
void AnnounceGameEnd();
// The side to move has no legal move: the game's record takes the result,
// 0-1 or 1-0 when that side is in check, else 1/2-1/2.
void RecordGameEnd();
// Puts Result ("1-0", "0-1", "1/2-1/2", "*") into the notation's game
// header, which its text, its PGN and every saved game carry.
void RecordGameResult(const std::string& result);

}  // namespace game
