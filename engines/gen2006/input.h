// Line input from the unbuffered standard input, blocking or polled.
#ifndef GEN2006_INPUT_H
#define GEN2006_INPUT_H

namespace sloam {

// Reads one line (its line end included) of at most size - 1 characters into buf, as
// fgets does; returns 0 at the end of input.
int read_line(char *buf, int size);
// Non-blocking: non-zero when a whole line or the end of input is waiting.
int bioskey();

} // namespace sloam

#endif
