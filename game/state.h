// The game's state: who plays each side, whose turn it is, the clocks and the
// move being executed; the reset of a new game, the hand-over of the turn,
// the recording of a move in the notation and the wait that keeps the views
// alive. The position itself is the built-in player's (GamePlayer():
// GameBoard, SideToMove, EngineSide, MoveStack, MatedFlag, SearchDepth).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace game {

struct TPlayerInfo {
    std::string Name;  // at most 40 characters
    bool IsComputer = false;
    bool IsRemote = false;  // the network opponent plays this side
    // -2 a human, -1 the built-in player, 0 and above an outside engine.
    std::int16_t EngineIndex = -2;
    std::int16_t Level = 4;  // search depth of the built-in player and of "go depth"
};

constexpr std::int16_t HumanEngine = -2;
constexpr std::int16_t BuiltInEngine = -1;

// A figure's travel in 3D, and the move being executed.
struct TFigureMove {
    std::int16_t From = 0;
    std::int16_t To = 0;
    std::int16_t Promotion = 0;  // piece code, 0 none
    std::int16_t Captured = 0;
    std::int32_t EnPassant = 0;  // the move record's en-passant field
    // 0 glide, 1 lifted arc, 2 knight's jump, 3 physics arc, 4 chosen by the piece.
    std::uint8_t Style = 0;
};

// Index 0 White, 1 Black.
struct TPlayers {
    std::array<TPlayerInfo, 2> Items;
    TPlayerInfo& operator[](int index);
    const TPlayerInfo& operator[](int index) const;
};

extern TPlayers Players;
extern std::int16_t SideIndex;  // 0 White to move, 1 Black
extern bool SideSwitched;       // set by NextPlayer, consumed by the next frame's turn start
extern bool NetworkGame;
extern bool GameObjectsReady;
extern bool SendGameStateNext;
extern bool GameActive;  // a move has been played since the last new game

// Used thinking time in days; the turn starts are on the game clock, also in
// days (ClockDays), so that a side's used time is now - its turn start.
extern double WhiteTimeUsed;
extern double BlackTimeUsed;
extern double WhiteTurnStart;
extern double BlackTurnStart;
extern double TurnStartTime;
extern bool ClockRunning;
extern TFigureMove CurrentMove;

// "hh:mm:ss".
extern std::string TimeFormat;
// A used time (days) as the clock panels show it.
std::string FormatClock(double days);

bool IsLocalHumanSide(int side);
void NextPlayer();
void ResetGameState();
void NewGame();
// A position set up by hand is a game of its own: the notation's header
// (result included) and game comment of the game before are cleared, the
// clocks stand at zero and no end of game is left.
void StartFreshRecord();
void RecordMoveInNotation();
void WaitAndRender(int milliseconds);
// Nesting depth of WaitAndRender; above 0 while one runs (the figures'
// per-frame update reads it).
int WaitRenderingDepth();

}  // namespace game
