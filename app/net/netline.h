// One received line of the network protocol, checked: a move line (from, to,
// promotion, and with exactly six fields the sender's clock) or a command
// line ("$", two digits, the payload). Numbers are read locale-free and must
// be whole; a move needs two playing cells and a valid promotion, a clock a
// time of day, command 10 a colour digit 0 or 1, command 14 a game state that
// ParseNetGameState reads. Lines with a NUL byte or invalid UTF-8 are
// refused. A refused line has Kind Dropped and Why for the log.
#pragma once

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
    std::string Why;
};

TNetLine ParseNetProtocolLine(const std::string& line);

// Sets the hand-over from a checked line; the caller holds GameLock and has
// seen NetEvent free. False for a line that sets nothing (code 13, which
// only the joining side acts on, and a dropped line).
bool HandOverNetLine(const TNetLine& line);
