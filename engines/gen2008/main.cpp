/*
 * Runs the UCI command loop; if that returns, the exit status is 0.
 */
#include "uci.h"

int main() { uciLoop(); }
