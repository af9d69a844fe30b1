/*
 * Keeps the engine's settings as text in one table, looked up by exact name, and turns them into
 * numbers or switches when they are read. initOptions fills in the defaults and must run before
 * the values are used; uciSetOption changes one from a command line and resizes the table
 * concerned. readSearchSettings copies the search's share into a plain struct, so a later change
 * reaches the search only after it is called again.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output.h"
#include "position.h"
#include "tt.h"

// The entry with the null name ends the table, and the loops rely on it. The last field, the
// current value, starts null and afterwards holds a malloc'd copy owned by the entry.
OptionEntry optionTable[] = {
    {1, "Hash", "32", "spin", "min 1 max 4096", nullptr},
    {1, "Pawn Hash", "16", "spin", "min 1 max 32", nullptr},
    {1, "Ponder", "false", "check", "", nullptr},
    {1, "Transposition Table", "true", "check", "", nullptr},
    {1, "Null Move Pruning", "true", "check", "", nullptr},
    {1, "Null Move Verification", "true", "check", "", nullptr},
    {1, "Null Move Fail High", "true", "check", "", nullptr},
    {1, "Internal Iterative Deepening", "true", "check", "", nullptr},
    {1, "Delta Pruning", "true", "check", "", nullptr},
    {1, "Delta Pruning Solid", "false", "check", "", nullptr},
    {1, "Quiescence Check Depth", "5", "spin", "min 1 max 10", nullptr},
    {1, "Zero Pruning", "true", "check", "", nullptr},
    {1, "Zero Pruning Base", "3", "spin", "min 1 max 10", nullptr},
    {1, "Zero Pruning Threshold", "120", "spin", "min 0 max 500", nullptr},
    {1, "Speculation", "true", "check", "", nullptr},
    {1, "Speculation Base", "3", "spin", "min 1 max 10", nullptr},
    {1, "Speculation Level", "5", "spin", "min 1 max 15", nullptr},
    {1, "Extended Speculation", "true", "check", "", nullptr},
    {1, "Extended Speculation Base", "5", "spin", "min 1 max 10", nullptr},
    {1, "Extended Speculation Level", "5", "spin", "min 1 max 15", nullptr},
    {1, "King Attacks Aggression Level", "12", "spin", "min 0 max 25", nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, nullptr},
};

static OptionEntry *findOption(const char *name)
{
    for (OptionEntry *e = optionTable; e->name; e++)
        if (std::strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

void initOptions()
{
    for (OptionEntry *e = optionTable; e->name; e++)
        optionSet(e->name, e->defaultValue);
}

// Returns 0 only for an unknown name; a failed allocation still answers 1, and the caller goes on
// with the old value.
int optionSet(const char *name, const char *value)
{
    OptionEntry *e = findOption(name);
    if (!e)
        return 0;
    size_t len = std::strlen(value);
    char *copy = static_cast<char *>(std::malloc(len + 1));
    if (!copy) {
        // The old value stays.
        printLeveled(OUT_STDOUT | OUT_LOG, "info string myMalloc() error!\n");
        return 1;
    }
    // Copying before the free lets a caller pass in the entry's own current value.
    std::memcpy(copy, value, len + 1);
    // A command line may still carry its newline, which would otherwise become part of the value.
    char *lf = std::strchr(copy, '\n');
    if (lf)
        *lf = 0;
    std::free(e->value);
    e->value = copy;
    printLeveled(OUT_LOG, "info string %s is set to value %s\n", e->name, e->value);
    return 1;
}

// The pointer belongs to the table and dangles once the same option is set again, so don't keep
// it.
const char *optionGet(const char *name)
{
    OptionEntry *e = findOption(name);
    if (!e) {
        printLeveled(OUT_STDOUT | OUT_LOG, "info string optionGet(): unknown option \"%s\"\n", name);
        return "";
    }
    return e->value ? e->value : "";
}

// Reads leading digits and stops at the first other character: "64 MB" gives 64, and "-5" gives 0
// because a sign is not accepted.
int readDecimal(const char *text)
{
    while (*text == ' ' || *text == '\t')
        text++;
    long long v = 0;
    while (*text >= '0' && *text <= '9') {
        v = v * 10 + (*text - '0');
        if (v > 0x7FFFFFFF)
            v = 0x7FFFFFFF; // saturate instead of overflowing
        text++;
    }
    return int(v);
}

int optionGetInt(const char *name) { return readDecimal(optionGet(name)); }

// A number for the search, held to the range the option lists: the text is
// kept as sent, but a value far outside would overflow the score sums.
static int optionNumber(const char *name)
{
    int v = optionGetInt(name);
    OptionEntry *e = findOption(name);
    int lo, hi;
    // "min 0 max 500" turns 900 into 500. An entry whose range does not parse into two numbers
    // leaves the value as it is.
    if (e && e->range && std::sscanf(e->range, "min %d max %d", &lo, &hi) == 2) {
        if (v < lo) v = lo;
        if (v > hi) v = hi;
    }
    return v;
}

// Just the first letter counts and case matters: "true" is on, "True" is off.
static int optionSwitch(const char *name) { return optionGet(name)[0] == 't' ? 1 : 0; }

// The names must match optionTable letter for letter; a misspelt one would be reported by
// optionGet and read as off or as 0.
void readSearchSettings(SearchSettings *s)
{
    s->transpositionTable = optionSwitch("Transposition Table");
    s->nullMove = optionSwitch("Null Move Pruning");
    s->nullMoveVerification = optionSwitch("Null Move Verification");
    s->nullMoveFailHigh = optionSwitch("Null Move Fail High");
    s->internalIterativeDeepening = optionSwitch("Internal Iterative Deepening");
    s->deltaPruning = optionSwitch("Delta Pruning");
    s->deltaPruningSolid = optionSwitch("Delta Pruning Solid");
    s->quiescenceCheckDepth = optionNumber("Quiescence Check Depth");
    s->zeroPruning = optionSwitch("Zero Pruning");
    s->zeroPruningBase = optionNumber("Zero Pruning Base");
    s->zeroPruningThreshold = optionNumber("Zero Pruning Threshold");
    s->speculation = optionSwitch("Speculation");
    s->speculationBase = optionNumber("Speculation Base");
    s->speculationLevel = optionNumber("Speculation Level");
    s->extendedSpeculation = optionSwitch("Extended Speculation");
    s->extendedSpeculationBase = optionNumber("Extended Speculation Base");
    s->extendedSpeculationLevel = optionNumber("Extended Speculation Level");
    s->kingAttacksAggressionLevel = optionNumber("King Attacks Aggression Level");
}

// Splits the line in place, so it must be writable. In "setoption name Hash value 64" the space
// before "value" becomes the terminator, leaving the name "Hash" and the value "64". A line
// without both words, or with them in the other order, is ignored.
void uciSetOption(Position *pos, char *line)
{
    char *name = std::strstr(line, "name ");
    char *value = std::strstr(line, "value ");
    if (!name || !value || name >= value)
        return;
    name += 5;
    if (name > value - 1)
        return; // "name " and "value " overlap
    value[-1] = 0;
    value += 6;
    if (!optionSet(name, value))
        return;
    if (std::strcmp(name, "Hash") == 0) {
        int mb = optionGetInt("Hash");
        // A smaller size is stored as the option's text but leaves the present table alone.
        if (mb >= 4)
            transAlloc(pos, mb);
    } else if (std::strcmp(name, "Pawn Hash") == 0) {
        pawnTableAlloc(pos, optionGetInt("Pawn Hash"));
    }
}
