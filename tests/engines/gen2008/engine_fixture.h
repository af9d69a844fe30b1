// In-process set-up of the engine's tables and one position with small
// hash tables, for the unit tests.
#ifndef GEN2008_TEST_ENGINE_FIXTURE_H
#define GEN2008_TEST_ENGINE_FIXTURE_H

#include <string>

#include "options.h"
#include "position.h"

void initEngineTables();
// A position on the tables, with settings at their defaults.
Position *testPosition(const char *fen);
SearchSettings *testSettings();
Move findMove(Position *pos, const char *text); // a legal move, or 0
int sq(const char *name);                       // "e4" -> 28

#endif
