// The saved-game file <name>.sav: a comment, the game as PGN text, both
// players, the side to move and the built-in player's counters, and the two
// used times, written field by field in little-endian order without padding
// (783 + N bytes for a PGN text of N bytes). Texts are UTF-8 here and
// Windows-1252 on disk. The reader checks every field a game state takes
// before anything is used; the name check keeps a save inside its folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/gamefiles/gameloader.h"
#include "game/state.h"

struct TSavedGame {
    std::string Comment;  // at most 255 characters are stored
    std::string PGN;
    std::array<game::TPlayerInfo, 2> Players;
    std::int16_t SideIndex = 0;  // 0 White to move, 1 Black
    std::int16_t SideToMove = 1;
    bool InCheckFlag = false;
    std::int32_t SearchPly = 0;
    std::int16_t EngineSide = 1;
    std::int32_t MoveStackTop = 0;
    std::array<std::int32_t, 99> MoveCounters{};
    double WhiteTimeUsed = 0;  // days
    double BlackTimeUsed = 0;
};

constexpr std::size_t SavedGameFixedBytes = 783;
// The game loader's bound on a game's text.
constexpr std::int32_t SavedGameMaxPGN = std::int32_t(MaxGameTextBytes);
constexpr std::int32_t SavedGameMaxMoveStackTop = 1000;
// A cell's count of moves from and to it; far above any game's, far below
// where the player's counting would overflow.
constexpr std::int32_t SavedGameMaxMoveCounter = 1000000;

// The file's bytes.
std::string EncodeSavedGame(const TSavedGame& game);

enum class TSavedGameRead {
    Damaged,  // refused: nothing of it may be used
    PGNOnly,  // a side index other than 0 or 1: only the PGN text counts
    Complete,
};
// Reads and checks a whole file. An EngineIndex that is neither -2, -1 nor
// below engineCount becomes -1 (the built-in player); Why names the first
// field that failed.
TSavedGameRead DecodeSavedGame(std::string_view bytes, int engineCount, TSavedGame& game,
                               std::string& why);

// The comment field of a file's first bytes (the list shows it).
std::string SavedGameComment(std::string_view firstBytes);

// The typed save name cut before its first "."; "" when the rest is empty or
// blank, holds "/", "\" or a control character, or is longer than 100
// characters.
std::string CheckedSaveName(const std::string& typed);

// "o-o" and "o-o-o" of the move text (also with "+" or "#") as "O-O" and
// "O-O-O"; tags and comments stay as they are.
std::string CapitalCastling(const std::string& pgn);
