// Reading standard input: one unbuffered reader shared by the command loop
// and the polling of a running search, so no line is lost or seen twice.
#ifndef GEN2008_INPUT_H
#define GEN2008_INPUT_H

struct Position;
struct SearchData;

// Blocking: a line with its line break into buf (at most size - 1
// characters; a longer line comes in pieces). At end of input the line is
// "quit\n".
void readLine(char *buf, int size);
// Nonzero when a whole line (or the end of input) is waiting; never blocks.
int inputAvailable();
void pollInput(Position *pos, SearchData *sd);
// Sleeps until input arrives or ms milliseconds pass.
void waitForInput(int ms);

#endif
