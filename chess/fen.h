// FEN text of a position: writing and the forgiving reader.
#pragma once

#include <cstdint>
#include <string>

#include "chess/board.h"

// Reads bytes 0..2 of state. The half-move clock is always written as 0.
std::string BoardToFEN(const TRedudebrett& board, const TZug& state, int moveNumber,
                       bool chess960 = false);

// Fields are found by their characters, not their order. On failure board,
// state, moveNumber and fischer are left exactly as they were; on success
// state bytes 0..2 and 5..10 are set, bytes 3, 4, 11, 12 are kept.
bool FENToBoard(const std::string& fen, TRedudebrett& board, TZug& state, uint16_t& moveNumber,
                TFischerInfo* fischer = nullptr);
