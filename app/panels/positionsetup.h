// The castling rights a set-up position may start with.
#pragma once

#include <cstdint>

#include "chess/board.h"

// Each right whose king and rook stand on their home cells (e1 with h1 or
// a1, e8 with h8 or a8).
std::uint8_t SetupCastlingRights(const TRedudebrett& board);
