// The UCI command loop and the "go" command.
#ifndef GEN2008_UCI_H
#define GEN2008_UCI_H

#include <cstdint>

struct Position;
struct SearchData;

extern const char *ENGINE_VERSION;

void engineInit(Position *pos);
[[noreturn]] void uciLoop();
void uciIdentify();
void listOptions();
[[noreturn]] void uciQuit(Position *pos);
void uciGo(Position *pos, const char *text);
void uciPonderHit(SearchData *sd);
uint64_t getTime();

// Time budget of a clock: max (the slice) and hard, in milliseconds.
void timeBudget(int64_t time, int64_t inc, int movesToGo, int64_t *maxTime, int64_t *hardTime);

#endif
