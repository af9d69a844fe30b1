// One received line of the network protocol, checked: a move line (from, to,
// promotion, and with six fields the sender's clock; three or six fields, no
// other count) or a command line ("$", two digits, the payload). Numbers are
// read locale-free and must be whole; a move needs two playing cells and a
// valid promotion, a clock a time of day, command 10 a colour digit 0 or 1,
// command 14 a game state that ParseNetGameState reads; a chat text is cut
// to MaxChatLineChars characters. Lines with a NUL byte or invalid UTF-8
// are refused. A refused line has Kind Dropped and Why for the log.
//
// The checked lines wait for the game loop in the inbound queue, under
// GameLock, in the order they came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/net/nethandover.h"

enum class TNetLineKind : std::uint8_t {
    Move,
    Command,
    Dropped,
};

struct TNetLine {
    TNetLineKind Kind = TNetLineKind::Dropped;
    TNetMove Move;
    bool HasClock = false;
    int Clock[3] = {0, 0, 0};  // hours, minutes, seconds
    int Code = 0;              // 10..14
    std::string Payload;       // code 12: the text; 14: line breaks restored
    bool Cut = false;          // code 12: the text was longer and is cut
    std::string Why;
};

TNetLine ParseNetProtocolLine(const std::string& line);

// ---- The inbound queue (the caller holds GameLock) ----
// Appends a checked line; False when the queue holds InboundQueueLines lines
// or the line would take it beyond InboundQueueBytes (it is not queued).
bool QueueNetLine(TNetLine line);
// The oldest line; False when there is none. A new game (code 11) also
// takes the new games queued right behind it: one stands for the run.
bool TakeNetLine(TNetLine& line);
std::size_t QueuedNetLines();
void ClearNetLines();

// Sets the hand-over from a checked line; the caller holds GameLock and has
// seen NetEvent free. False for a line that sets nothing (code 13, which
// only the joining side acts on, and a dropped line).
bool HandOverNetLine(const TNetLine& line);
