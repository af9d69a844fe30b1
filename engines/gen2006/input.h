// Line input from the unbuffered standard input, blocking or polled.
#ifndef GEN2006_INPUT_H
#define GEN2006_INPUT_H

#include <string>

namespace sloam {

// The longest line kept: far more than a position command whose moves fill the game
// history. The rest of a longer line is read and dropped.
const std::size_t MAX_LINE = 1 << 20;

// Reads one line of any length, its line end included, into line (at most MAX_LINE
// characters of it); returns false at the end of input.
bool read_line(std::string &line);
// Non-blocking: non-zero when a whole line or the end of input is waiting.
int bioskey();

} // namespace sloam

#endif
