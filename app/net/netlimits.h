// The bounds of what a network peer can make this program hold or do, in
// one place. A peer beyond a bound that only a hostile or broken peer
// reaches is disconnected with a message; a line beyond a size bound is cut
// or dropped with a log line.
#pragma once

#include <cstddef>

// Checked lines waiting for the game loop (netline.h): more lines, or more
// bytes, and the connection is ended.
inline constexpr std::size_t InboundQueueLines = 1000;
inline constexpr std::size_t InboundQueueBytes = std::size_t(8) << 20;
// Bytes waiting to be sent to the peer (TTcpSocket's outgoing queue): a peer
// that reads nothing until they are exceeded is disconnected.
inline constexpr std::size_t OutboundQueueBytes = std::size_t(4) << 20;
// A received chat text is cut to this many characters.
inline constexpr std::size_t MaxChatLineChars = 2000;
// The chat window keeps this many lines; the oldest go.
inline constexpr int ChatHistoryLines = 1000;
// Chat lines a peer may send in any one second; one more ends the connection.
inline constexpr int MaxChatLinesPerSecond = 50;
// Dropped lines a connection logs in any one second; the rest are counted
// in one line, so a peer cannot fill the log.
inline constexpr int MaxDroppedLinesLoggedPerSecond = 20;
// The game loop takes queued lines for this long in one pass (at least one).
inline constexpr int NetEventsPerPassMs = 5;
