// The UCI option table and the search settings read out of it.
#ifndef GEN2008_OPTIONS_H
#define GEN2008_OPTIONS_H

// Options are held as text in one table and looked up by name, while the search settings are a
// flat set of integers that readSearchSettings fills through a pointer. Position is merely
// declared, which is enough for the pointer parameter of uciSetOption and spares users of this
// header the full record.
struct Position;

struct SearchSettings {
    int transpositionTable;
    int nullMove;
    int nullMoveVerification;
    int nullMoveFailHigh;
    int internalIterativeDeepening;
    int deltaPruning;
    int deltaPruningSolid;
    int quiescenceCheckDepth;
    int zeroPruning;
    int zeroPruningBase;
    int zeroPruningThreshold;
    int speculation;
    int speculationBase;
    int speculationLevel;
    int extendedSpeculation;
    int extendedSpeculationBase;
    int extendedSpeculationLevel;
    int kingAttacksAggressionLevel;
};

struct OptionEntry {
    int listed;
    const char *name;
    const char *defaultValue;
    const char *type;
    const char *range;
    char *value;
};

extern OptionEntry optionTable[];

void initOptions();
int optionSet(const char *name, const char *value);
const char *optionGet(const char *name);
int optionGetInt(const char *name);
int readDecimal(const char *text);
void readSearchSettings(SearchSettings *settings);
void uciSetOption(Position *pos, char *line);

#endif
