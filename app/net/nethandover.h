// The network hand-over: the event the game loop is acting on, with its
// move, text or colour, guarded by GameLock. The network threads queue the
// checked lines they read (netline.h); the loop takes them in order, sets
// the hand-over from each, acts on it and clears it. What the peer sent is
// checked here before the loop uses it: a bad value drops the event with a
// log line.
//
// GameLock is re-entrant: the loop's handlers run PlayMove and NewGame under
// it, those render and handle events, and a nested handler takes it again.
// The main thread never waits for a network thread while it holds the lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/thread.h"

enum : std::uint8_t {
    NetEventMove = 1,
    NetEventNewGame = 2,
    NetEventColour = 3,
    NetEventChat = 4,
    NetEventGameState = 5,
    NetEventNone = 6,
};

struct TNetMove {
    std::int16_t From = 0;
    std::int16_t To = 0;
    std::int16_t Promotion = 0;
};

// Created by the start-up, freed at shut-down; null outside.
extern TCriticalSection* GameLock;
extern std::uint8_t NetEvent;
extern TNetMove NetMove;
extern std::string NetText;
// The colour digit of command 10 (1: the opponent plays Black); -1 unset.
extern std::int16_t NetColour;
// The opponent's clock of a move line with six fields (hours, minutes,
// seconds). The game loop sets it on the main thread with the move, so no
// network thread touches the game's clocks.
extern bool NetClockSet;
extern int NetClock[3];

void CreateGameLock();
void FreeGameLock();
// NetEvent := none, NetMove := 0, NetText := "", NetColour := -1, no clock.
void ResetNetEvent();

// A playing cell of the 10 x 12 board: 21..98 on files 1..8.
bool IsBoardCell(int cell);
// Both cells playing cells, the promotion 0 or a piece code of 2..5 either sign.
bool IsValidNetMove(const TNetMove& move);
bool IsValidNetColour(int colour);

// The game state of command 14: the notation's PGN text, whose side is to
// move, and both used times as hours, minutes and seconds.
struct TNetGameState {
    std::string Pgn;
    int SideIndex = 0;   // 0 White, 1 Black to move
    int SideToMove = 1;  // 1 White, -1 Black
    int White[3] = {0, 0, 0};
    int Black[3] = {0, 0, 0};
};

// The received state (line breaks already restored). The last eight "|"
// fields are the numbers and everything before them the PGN, so a "|" inside
// a comment stays in the PGN. Nothing for fewer than nine fields or a bad
// number (Why says which).
std::optional<TNetGameState> ParseNetGameState(const std::string& text, std::string* why);
// The payload that ParseNetGameState reads back, line breaks still in it.
std::string NetGameStateText(const TNetGameState& state);
// A used time in days as hours (of the day), minutes and seconds.
void SplitUsedTime(double days, int hms[3]);
double UsedTimeDays(const int hms[3]);
