// Reading standard input: one unbuffered reader shared by the command loop
// and the polling of a running search, so no line is lost or seen twice.
#ifndef GEN2008_INPUT_H
#define GEN2008_INPUT_H

#include <string>

struct Position;
struct SearchData;

// The longest line kept, far beyond a position command whose moves fill
// the key history; the rest of a longer line is read and dropped.
const std::size_t MAX_INPUT_LINE = 1 << 20;

// Blocking: one line of any length with its line break (at most
// MAX_INPUT_LINE characters of it). At end of input the line is "quit\n".
void readLine(std::string &line);
// Nonzero when a whole line (or the end of input) is waiting; never blocks.
int inputAvailable();
void pollInput(Position *pos, SearchData *sd);
// Sleeps until input arrives or ms milliseconds pass.
void waitForInput(int ms);

#endif
