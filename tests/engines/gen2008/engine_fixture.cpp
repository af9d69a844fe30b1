/*
 * Sets up the engine inside the test process: the tables are built once, on first request, and a
 * single Position is reused. Each testPosition call rereads the settings, clears both hash tables
 * and loads the FEN, so a pointer kept from an earlier call sees the new position.
 */
#include "engine_fixture.h"

#include <cstdlib>

#include "bitboard.h"
#include "material.h"
#include "movegen.h"
#include "psqt.h"
#include "tt.h"

static SearchSettings settings;

void initEngineTables()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initOptions();
    initAttackTables();
    initPieceSquare();
    initMaterial();
    readSearchSettings(&settings);
}

SearchSettings *testSettings()
{
    initEngineTables();
    return &settings;
}

Position *testPosition(const char *fen)
{
    initEngineTables();
    static Position *pos = nullptr;
    if (!pos) {
        pos = static_cast<Position *>(std::calloc(1, sizeof(Position)));
        pos->settings = &settings;
        pawnTableAlloc(pos, 10);
        transAlloc(pos, 4);
    }
    readSearchSettings(&settings);
    pawnTableClear(pos);
    transClear(pos);
    setPosition(pos, fen);
    return pos;
}

Move findMove(Position *pos, const char *text)
{
    MoveList list;
    generateLegalMoves(pos, &list);
    return parseMove(&list, text);
}

// Counts along the files, then the ranks: "c6" is 2 + 8 * 5 = 42.
int sq(const char *name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }
