// The one way a game read from text reaches the game: saved games, PGN
// import and a network peer's game state all call CheckGameText. It reads
// the bytes into a scratch game of its own (no widget, any thread), so that
// every move is legal in its position and the set-up passes the set-up
// panel's test, and answers the checked game or why it was refused. Nothing
// is applied here: the caller replaces its game only with a checked one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "chess/board.h"

// Longer texts are refused before they are read.
inline constexpr std::size_t MaxGameTextBytes = 2 * 1024 * 1024;

enum class TGameTextUse {
    Whole,          // any error refuses the game
    UpToBadMove,    // a game that fails at a move keeps the moves before it
};

struct TCheckedGame {
    std::string Pgn;     // the text as UTF-8, for TNotation::LoadPGN
    int Plies = 0;       // half-moves of the main line
    TRedudebrett Board;  // the position after the main line
    TZug State;          // its castling rights, en-passant cell and side to move
    // Kept up to a bad move (UpToBadMove only): the reader's message naming it.
    std::string Error;
};

// Reads bytes (UTF-8 when valid, Windows-1252 otherwise; LF, CR LF or CR line
// ends) as one game. Nothing when the text is too long, its set-up is
// refused, or (with Whole) anything of it cannot be read; Error then holds
// the reader's message. The messages are the notation's, English or German.
std::optional<TCheckedGame> CheckGameText(std::string_view bytes, TGameTextUse use, std::string& error,
                                          bool english = false);
