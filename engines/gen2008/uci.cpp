/*
 * Runs the UCI dialogue on standard input and output and turns a "go" command into a search.
 * uciLoop sets up the engine once, then reads a line at a time and dispatches on its leading
 * keyword. uciGo parses the limits into the search record, runs the search to its end and prints
 * the bestmove line, so the loop reads no command meanwhile. The position, the settings and the
 * search record are single static objects: the record is wiped at each go, while the hash tables
 * carry over until something clears them.
 */
#include "uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "attacks.h"
#include "bitboard.h"
#include "input.h"
#include "material.h"
#include "movegen.h"
#include "options.h"
#include "output.h"
#include "position.h"
#include "psqt.h"
#include "search.h"
#include "tt.h"

const char *ENGINE_VERSION = "20080620";

static Position rootPosition;
static SearchSettings settings;
static SearchData searchData;

uint64_t getTime()
{
    // Monotonic: the wall clock may jump while a search runs.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec / 1000000);
}

// The table pointers must be null before the allocators run: these free the old pointer, and on
// failure they take null to mean that there is no table to fall back on and quit the program. The
// options come before the calls that read them, and the start position is set last, when the
// tables are ready.
void engineInit(Position *pos)
{
    pos->pawnTable = nullptr;
    pos->trans = nullptr;
    pos->transCount = pos->pawnCount = 0;
    pos->settings = &settings;
    initOptions();
    initAttackTables();
    initPieceSquare();
    initMaterial();
    pawnTableAlloc(pos, optionGetInt("Pawn Hash"));
    transAlloc(pos, optionGetInt("Hash"));
    readSearchSettings(&settings);
    setPosition(pos, START_FEN);
}

void listOptions()
{
    for (OptionEntry *e = optionTable; e->name; e++) {
        if (!e->listed)
            continue;
        if (e->range && e->range[0])
            printLeveled(OUT_STDOUT | OUT_LOG, "option name %s type %s default %s %s\n", e->name, e->type, e->value,
                         e->range);
        else
            printLeveled(OUT_STDOUT | OUT_LOG, "option name %s type %s default %s\n", e->name, e->type, e->value);
    }
}

void uciIdentify()
{
    printLeveled(OUT_STDOUT | OUT_LOG, "id name Brannic Sloam %s\n", ENGINE_VERSION);
    printLeveled(OUT_STDOUT | OUT_LOG, "id author Orrin Vastmer, Westermarch\n");
    listOptions();
    printLeveled(OUT_STDOUT | OUT_LOG, "uciok\n");
}

// Does not return. The note has to be logged before the log files are closed.
void uciQuit(Position *pos)
{
    printLeveled(OUT_LOG, "info string Brannic Sloam is quitting.\n");
    closeLogFiles();
    transFree(pos);
    pawnTableFree(pos);
    std::exit(0);
}

// Holds back 5 percent and one second, then spreads the rest over the moves to go (30 when the
// count is absent or larger) and adds four fifths of the increment. Max never exceeds hard, nor
// hard abs. With 60000 ms, a 1000 ms increment and no move count, abs is 56000, max is 1866 + 800
// = 2666 and hard is 22400 + 800 = 23200. A clock of 1053 ms or less leaves nothing to spend.
void timeBudget(int64_t time, int64_t inc, int movesToGo, int64_t *maxTime, int64_t *hardTime)
{
    int64_t abs = time * 95 / 100 - 1000;
    if (abs < 0)
        abs = 0;
    int64_t mtg = movesToGo >= 1 && movesToGo <= 30 ? movesToGo : 30;
    int64_t incpart = inc * 4 / 5;
    int64_t mx = abs / mtg + incpart;
    if (mx > abs)
        mx = abs;
    int64_t hard = abs * 2 / 5 + incpart;
    if (hard < mx)
        hard = mx;
    if (hard > abs)
        hard = abs;
    *maxTime = mx;
    *hardTime = hard;
}

// The integer after a keyword: one character after it is skipped, then
// blanks; 0 when no digit follows.
static int keywordValue(const char *text, const char *keyword, bool *present = nullptr)
{
    const char *p = std::strstr(text, keyword);
    // A missing keyword and a value of 0 both return 0; present tells them apart.
    if (present)
        *present = p != nullptr;
    if (!p)
        return 0;
    p += std::strlen(keyword);
    if (*p)
        p++;
    while (*p == ' ')
        p++;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        p++;
    }
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        // Capped after each digit, so v * 10 cannot overflow however long the number is.
        if (v > 0x7FFFFFFF)
            v = 0x7FFFFFFF;
        p++;
    }
    return int(negative ? -v : v);
}

void uciGo(Position *pos, const char *text)
{
    SearchData *sd = &searchData;
    bool infinite = std::strstr(text, "infinite") != nullptr;
    bool ponder = std::strstr(text, "ponder") != nullptr;
    bool hasWtime, hasBtime, hasDepth, hasNodes, hasMate, hasMovetime;
    int wtime = keywordValue(text, "wtime", &hasWtime), btime = keywordValue(text, "btime", &hasBtime);
    int winc = keywordValue(text, "winc"), binc = keywordValue(text, "binc");
    int movestogo = keywordValue(text, "movestogo");
    int depth = keywordValue(text, "depth", &hasDepth);
    int nodes = keywordValue(text, "nodes", &hasNodes);
    int mate = keywordValue(text, "mate", &hasMate);
    int movetime = keywordValue(text, "movetime", &hasMovetime);

    // This also drops the history, killers and evaluation cache of the last search. Fields that
    // must not be zero have to be set after this line.
    std::memset(sd, 0, sizeof *sd);
    const char *sm = std::strstr(text, "searchmoves");
    if (sm) {
        MoveList legal;
        generateLegalMoves(pos, &legal);
        // 11 is the length of "searchmoves". The test that follows keeps p from stepping past the
        // terminator.
        const char *p = sm + 11;
        if (*p)
            p++;
        parseSearchMoves(&legal, p, sd->searchMoves);
    }
    sd->pollInterval = 8192;
    sd->startTime = sd->lastInfoTime = getTime();
    sd->scoreBeforeLast = sd->lastScore = sd->bestScore = -INF_SCORE;

    if (infinite) {
        sd->depthLimited = 1;
        sd->depthLimit = 128;
        printLeveled(OUT_LOG, "info string Infinite\n");
    }
    if (depth > 0) {
        sd->depthLimited = 1;
        sd->depthLimit = depth;
        printLeveled(OUT_LOG, "info string Depth is limited to %d half moves\n", depth);
    }
    if (mate > 0) {
        // Past 64 moves the limit is beyond the last iteration anyway.
        int halfMoves = mate > 64 ? 129 : 2 * mate - 1;
        // A mate in 3 takes 2 * 3 - 1 = 5 half moves, because the mating side plays both the first
        // and the last.
        sd->depthLimited = 1;
        sd->depthLimit = halfMoves;
        printLeveled(OUT_LOG, "info string Mate in %d half moves\n", halfMoves);
    }
    if (nodes > 0) {
        sd->nodeLimited = 1;
        sd->nodeLimit = uint64_t(nodes);
        printLeveled(OUT_LOG, "info string Nodes is limited to %d positions\n", nodes);
    }
    if (sd->searchMoves[0]) {
        sd->searchMovesGiven = 1;
        printLeveled(OUT_LOG, "info string Moves is limited\n");
    }
    if (movetime > 0) {
        sd->timeLimited = 1;
        sd->timeSlice = uint64_t(movetime);
        // Target and hard limit coincide, so a fixed move time has no margin. A positive clock
        // overwrites both further down.
        sd->targetTime = sd->hardLimit = sd->startTime + uint64_t(movetime);
        printLeveled(OUT_LOG, "info string Fixed time per move: %d ms\n", movetime);
    }
    int time = pos->side == WHITE ? wtime : btime;
    int inc = pos->side == WHITE ? winc : binc;
    bool hasTime = pos->side == WHITE ? hasWtime : hasBtime;
    // A limit given as zero or less is spent (the clock has run out): the
    // search gets no time at all, as with a clock too short for a budget,
    // and stops at its first time check instead of waiting for "stop". A
    // positive clock replaces the other limits anyway.
    bool spent = (hasTime && time <= 0) ||
                 (time <= 0 && ((hasMovetime && movetime <= 0) || (hasDepth && depth <= 0) ||
                                (hasNodes && nodes <= 0) || (hasMate && mate <= 0)));
    if (time > 0 || spent) {
        // For a spent limit both stay 0, which puts the target and the hard limit at the start
        // time.
        int64_t mx = 0, hard = 0;
        if (time > 0)
            timeBudget(time, inc, movestogo, &mx, &hard);
        sd->timeLimited = 1;
        printLeveled(OUT_LOG, "info string Time is limited: ");
        printLeveled(OUT_LOG, "max = %d, ", int(mx));
        printLeveled(OUT_LOG, "abs = %d\n", int(hard));
        sd->timeSlice = uint64_t(mx);
        sd->targetTime = sd->startTime + uint64_t(mx);
        sd->hardLimit = sd->startTime + uint64_t(hard);
    }

    if (infinite) {
        sd->status = STATUS_ANALYSING;
        printLeveled(OUT_LOG, "info string Search status is ANALYSING\n");
        // Analysis starts from empty tables, while the other modes keep what earlier searches
        // stored.
        transClear(pos);
        pawnTableClear(pos);
    } else if (ponder) {
        sd->status = STATUS_PONDERING;
        printLeveled(OUT_LOG, "info string Search status is PONDERING\n");
    } else {
        sd->status = STATUS_THINKING;
        printLeveled(OUT_LOG, "info string Search status is THINKING\n");
    }
    // Ply 0 is filled in here, after the wipe above and before the search.
    sd->inCheck[0] = inCheck(pos);
    // Options may have changed since the last search, so the settings are read afresh.
    readSearchSettings(pos->settings);

    iterativeDeepening(pos, sd);

    if (sd->bestMove == 0) {
        printLeveled(OUT_STDOUT | OUT_LOG, "info string No legal move found. Start a new game.\n\n");
        // A controller waits for a bestmove line: the null move answers.
        printLeveled(OUT_STDOUT | OUT_LOG, "bestmove 0000\n\n");
        return;
    }
    if (sd->ponderMove) {
        char best[8];
        // Copied so that the second moveToString call cannot change it should both results share a
        // buffer. A move such as e7e8q fits in the 8 bytes.
        std::strcpy(best, moveToString(sd->bestMove));
        printLeveled(OUT_STDOUT | OUT_LOG, "bestmove %s ponder %s\n\n", best, moveToString(sd->ponderMove));
    } else
        printLeveled(OUT_STDOUT | OUT_LOG, "bestmove %s\n\n", moveToString(sd->bestMove));
}

// Decides, when the pondered move is played, whether the search under way may go on. It ends if
// iteration depth 8 is reached with a single root move or with at least three mate iterations, or
// if the hard limit has passed. That limit was counted from the start of pondering, so the time
// already used is included. Otherwise only the status changes and the search keeps its results.
void uciPonderHit(SearchData *sd)
{
    if (sd->iterationDepth >= 8 && (sd->rootMoveCount == 1 || sd->mateIterations >= 3)) {
        sd->status = STATUS_STOPPED;
        printLeveled(OUT_LOG, "info string Has searched enough the ponder move: aborting\n");
    } else if (getTime() > sd->hardLimit) {
        sd->status = STATUS_STOPPED;
        printLeveled(OUT_LOG, "info string Has searched enough the ponder move: aborting\n");
    } else {
        sd->status = STATUS_THINKING;
        printLeveled(OUT_LOG, "info string Switch from pondering to thinking\n");
    }
}

void uciLoop()
{
    // Unbuffered, so that replies reach the controlling program at once and no input waits unseen
    // in the stdio buffer.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    openLogFiles();
    printLeveled(OUT_STDOUT | OUT_LOG, "Brannic Sloam %s by Orrin Vastmer, Westermarch\n", ENGINE_VERSION);
    printLeveled(OUT_STDOUT | OUT_LOG, "Use Universal Chess Interface commands\n");
    printLeveled(OUT_STDOUT | OUT_LOG, "Beta Testers: Hale Dunmore, Ilse Varrow, Tobin Quarle\n\n");
    Position *pos = &rootPosition;
    engineInit(pos);

    static std::string text;
    for (;;) {
        readLine(text);
        // The pointer is writable and stays valid until the next readLine changes the string.
        char *line = text.data();
        printLeveled(OUT_LOG, "%s\n", line);
        // prefixEqualNoCase gives 0 on a match. "ucinewgame" has to be tested before "uci", which
        // is a prefix of it.
        if (!prefixEqualNoCase(line, "ucinewgame", 10)) {
            transClear(pos);
            pawnTableClear(pos);
        } else if (!prefixEqualNoCase(line, "uci", 3)) {
            uciIdentify();
        } else if (!prefixEqualNoCase(line, "debug", 5)) {
        } else if (!prefixEqualNoCase(line, "isready", 7)) {
            printLeveled(OUT_STDOUT | OUT_LOG, "readyok\n");
        } else if (!prefixEqualNoCase(line, "position", 8)) {
            // Steps over the blank after the keyword, or stays on the terminator when the command
            // stands alone.
            uciPosition(pos, line[8] ? line + 9 : line + 8);
        } else if (!prefixEqualNoCase(line, "go", 2)) {
            uciGo(pos, line[2] ? line + 3 : line + 2);
        } else if (!prefixEqualNoCase(line, "setoption", 9)) {
            uciSetOption(pos, line);
        } else if (!prefixEqualNoCase(line, "testloop", 8)) {
        } else if (!prefixEqualNoCase(line, "stop", 4)) {
        } else if (!prefixEqualNoCase(line, "quit", 4)) {
            uciQuit(pos);
        } else {
            printLeveled(OUT_STDOUT | OUT_LOG, "info string Unknown UCI command.\n");
        }
    }
}
