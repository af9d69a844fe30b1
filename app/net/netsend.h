// The senders of network play: move lines, command lines and the whole game
// state, each one text line to the opponent. The connection belongs to
// network play, which installs its line sink; without one nothing is sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace game {
struct TFigureMove;
}

// Writes one line (without its line end) to the opponent; False when it
// could not be sent.
using TNetLineSink = std::function<bool(const std::string& line)>;
void SetNetLineSink(TNetLineSink sink);
bool SendNetLine(const std::string& line);

// "$", the code in decimal, the payload.
void SendCommand(std::uint8_t code, const std::string& payload);
// From, to, promotion and the local side's used time as h, m, s.
void SendMoveLine(const game::TFigureMove& move);
// Command 14: the PGN with its line breaks encoded, the side to move and
// both clocks.
void SendGameStateLine();
