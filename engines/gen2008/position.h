// The position record, set-up from FEN, move text, make and unmake.
#ifndef GEN2008_POSITION_H
#define GEN2008_POSITION_H

#include "types.h"
#include "tt.h"

struct SearchSettings;

struct Position {
    Bitboard pieces[6];   // by kind - 1, both colours
    Bitboard colours[2];
    Bitboard occupancy;
    int32_t square[64];   // piece kind on each square
    int32_t kingSquare[2];
    int32_t side;
    int32_t ply;
    Move lastMove;
    int32_t castling;
    int32_t fifty;
    int32_t epSquare;
    int32_t material[2]; // see MATERIAL_INDEX below
    int64_t psqScore;    // White's piece-square sums less Black's, see psqPair
    uint64_t hashKey;
    uint64_t pawnKey;
    int32_t historyCount;
    uint64_t keyHistory[KEY_HISTORY];

    PawnEntry *pawnTable;
    uint64_t pawnCount;
    uint64_t pawnMask;

    TransEntry *trans;
    uint64_t transCount;
    uint64_t transMask;
    int32_t transDate;
    uint64_t transUsed;
    int32_t transAge[16];

    SearchSettings *settings;
};

struct UndoInfo {
    Move lastMove;
    int32_t castling;
    int32_t fifty;
    int32_t epSquare;
    int32_t material[2];
    int64_t psqScore;
    uint64_t hashKey;
    uint64_t pawnKey;
};

// Move list of a picker or a generator: count and (move, score) entries.
struct MoveEntry {
    Move move;
    int32_t score;
};

struct MoveList {
    int32_t count;
    MoveEntry moves[256];
};

extern const char *START_FEN;

// A side's material word: the material table's signature in the low bits
// and, above them, the knights, bishops, rooks and queens counted in four
// bits each from a bias that sets a field's top bit once its count is beyond
// the table (three of a minor piece or rook, two queens). The evaluation
// tells an in-table position by one test of both words.
const int MATERIAL_INDEX = 0xFFF;
const int MATERIAL_BEYOND_TABLE = 0x8888 << 12;
const int MATERIAL_BIAS = (5 << 12) | (5 << 16) | (5 << 20) | (6 << 24);
extern const int materialWeight[8];

inline Bitboard piecesOf(const Position *pos, int kind, int colour)
{
    return pos->pieces[kind - 1] & pos->colours[colour];
}
inline int pieceOn(const Position *pos, int sq) { return pos->square[sq]; }
inline int colorOn(const Position *pos, int sq) { return (pos->colours[BLACK] >> sq) & 1; }

void clearPosition(Position *pos);
// Returns 1 when the text was taken, 0 when it was refused with an
// "info string FEN Error" line (the position is then untouched).
int setPosition(Position *pos, const char *text);
void uciPosition(Position *pos, const char *text);
Move parseMove(const MoveList *list, const char *text);
void parseSearchMoves(const MoveList *list, const char *text, Move *destination);
const char *moveToString(Move move);
const char *positionToFen(const Position *pos);
const char *hex64(uint64_t value);
void displayBoard(Position *pos, int mask);

void makeMove(Position *pos, UndoInfo *undo, Move move);
void unmakeMove(Position *pos, UndoInfo *undo);

#endif
