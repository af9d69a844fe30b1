/*
 * Keeps a chess position in several parallel forms (bitboards, a square array, running score,
 * material words and hash keys) and changes them together. Text enters through uciPosition, which
 * sets up a board in a scratch copy, plays the listed moves on it and copies it back at the end.
 * makeMove updates each form step by step and saves in UndoInfo what it could not work out
 * backwards; unmakeMove must be given that same record, latest move first. The text helpers return
 * static buffers that their next call overwrites.
 */
#include "position.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "attacks.h"
#include "bitboard.h"
#include "evaluate.h"
#include "movegen.h"
#include "output.h"
#include "psqt.h"

const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The low parts count in mixed radix: 0-8 pawns, then 0-2 knights, bishops and rooks, then queens,
// so a full set gives 8 + 18 + 54 + 162 + 243 = 485. The high parts add one to the kind's four-bit
// field. With the bias of 5, a third knight makes 8 and sets the field's top bit.
const int materialWeight[8] = {0, 1, 9 + (1 << 12), 27 + (1 << 16), 81 + (1 << 20), 243 + (1 << 24), 0, 0};

// Castling rights kept after a move from or to the square.
static const int castleMask[64] = {
    13, 15, 15, 15, 12, 15, 15, 14,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
     7, 15, 15, 15,  3, 15, 15, 11,
};

// Indexed by colour and then kind; the blank at index 0 stands for no piece.
static const char pieceLetters[2][8] = {" PNBRQK", " pnbrqk"};

// The table pointers, their sizes and the settings are left as they were, so a position keeps its
// hash tables when a new board is set up in it.
void clearPosition(Position *pos)
{
    std::memset(pos->pieces, 0, sizeof pos->pieces);
    std::memset(pos->colours, 0, sizeof pos->colours);
    pos->occupancy = 0;
    std::memset(pos->square, 0, sizeof pos->square);
    pos->kingSquare[0] = pos->kingSquare[1] = 0;
    pos->side = WHITE;
    pos->ply = 0;
    pos->historyCount = 0;
    std::memset(pos->keyHistory, 0, sizeof pos->keyHistory);
    pos->lastMove = 0;
    pos->castling = 0;
    pos->fifty = 0;
    pos->psqScore = 0;
    pos->material[0] = pos->material[1] = 0;
    pos->hashKey = 0;
    pos->pawnKey = 0;
    // -1 means no en passant square, since 0 is a real square (a1).
    pos->epSquare = -1;
}

// Works by toggling, so the square must be empty beforehand. Black's psqPair values are already
// negative, hence the plain addition for both colours. The material words are not touched here;
// setUp fills them once all pieces stand.
static void putPiece(Position *pos, int c, int k, int q)
{
    pos->pieces[k - 1] ^= bitMask[q];
    pos->colours[c] ^= bitMask[q];
    pos->occupancy ^= bitMask[q];
    pos->square[q] = k;
    if (k == KING)
        pos->kingSquare[c] = q;
    pos->psqScore += psqPair[c][k][q];
    pos->hashKey ^= pieceKey[c][k][q];
    if (k == PAWN)
        pos->pawnKey ^= pieceKey[c][k][q];
}

static const char *skipSpace(const char *p)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        p++;
    return p;
}

// A rank holding more than eight squares (or a digit 9) would run past the
// board, and material that no game can reach (no king, two kings, more
// than sixteen units or more promoted pieces than missing pawns) would
// overrun the move lists: such a placement is refused before anything is
// written. Returns the refusal note, or nullptr when the text may be set up.
static const char *placementProblem(const char *p)
{
    int file = 0, rank = 7;
    int count[2][7] = {};
    for (; *p; p++) {
        char ch = *p;
        // A space ends a rank just as a slash does, which keeps this walk in step with the one in
        // setUp.
        if (ch == '/' || ch == ' ') {
            if (rank == 0)
                break;
            rank--;
            file = 0;
        } else if (ch >= '1' && ch <= '9') {
            file += ch - '0';
            if (file > 8)
                return "too many squares in a rank";
        } else if (const char *l = std::strchr("PNBRQKpnbrqk", ch)) {
            if (file >= 8)
                return "too many squares in a rank";
            file++;
            int idx = int(l - "PNBRQKpnbrqk");
            // The letter's index gives both parts: 'n' is at 7, so 7 / 6 = 1 is Black and 7 % 6 +
            // 1 = 2 is the knight.
            count[idx / 6][idx % 6 + 1]++;
        } else {
            break; // a bad character is reported by the set-up itself
        }
    }
    for (int c = 0; c < 2; c++) {
        int *n = count[c];
        if (n[KING] != 1)
            return "each side needs one king";
        // Pieces beyond the starting set must have come from promoted pawns. Two queens and three
        // rooks make two extras, so at most six pawns may remain.
        int extra = (n[QUEEN] > 1 ? n[QUEEN] - 1 : 0) + (n[ROOK] > 2 ? n[ROOK] - 2 : 0) +
                    (n[BISHOP] > 2 ? n[BISHOP] - 2 : 0) + (n[KNIGHT] > 2 ? n[KNIGHT] - 2 : 0);
        if (n[PAWN] > 8 || extra > 8 - n[PAWN])
            return "too much material";
    }
    return nullptr;
}

// Sets a cleared position up from the text; 0 after printing the note of a
// character the set-up cannot read.
static int setUp(Position *pos, const char *text)
{
    // Starting from an empty board matters because putPiece toggles bits and adds to the running
    // score and keys.
    clearPosition(pos);
    const char *p = text;
    int rank = 7, file = 0;
    for (;;) {
        char ch = *p;
        if (ch == 0)
            break;
        p++;
        // The separator after the last rank ends the placement. If ranks are missing, the space
        // moves down a rank instead and the side letter is then read as a piece, which ends in
        // Error 1.
        if (ch == '/' || ch == ' ') {
            if (rank == 0)
                break;
            rank--;
            file = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
        } else {
            const char *l = std::strchr("PNBRQKpnbrqk", ch);
            if (!l || ch == 0) {
                printLeveled(OUT_STDOUT | OUT_LOG, "info string FEN Error 1!\n");
                return 0;
            }
            int idx = int(l - "PNBRQKpnbrqk");
            // Ranks come from the eighth down, while squares count from a1 = 0: the first letter
            // of a FEN lands on 7 * 8 + 0 = 56, a8.
            putPiece(pos, idx / 6, idx % 6 + 1, rank * 8 + file);
            file++;
        }
    }
    p = skipSpace(p);
    char side = char(std::tolower((unsigned char)*p));
    if (side == 'w')
        pos->side = WHITE;
    else if (side == 'b')
        pos->side = BLACK;
    else {
        // %.1s: the end of the text prints nothing rather than a zero byte.
        printLeveled(OUT_STDOUT | OUT_LOG, "info string FEN Error: %.1s\n", p);
        return 0;
    }
    p = skipSpace(p + 1);
    // Letters add up in any order, and other characters, such as the dash, leave the rights at 0.
    for (; *p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n'; p++) {
        if (*p == 'K') pos->castling |= 1;
        else if (*p == 'Q') pos->castling |= 2;
        else if (*p == 'k') pos->castling |= 4;
        else if (*p == 'q') pos->castling |= 8;
    }
    // Rights without their king and rook at home are dropped: the generator
    // trusts the rights.
    auto has = [pos](int c, int k, int q) { return (piecesOf(pos, k, c) & bitMask[q]) != 0; };
    // With the white king on e1 but no rook on h1, K is cleared and Q may stay, as each right is
    // tested by itself.
    if (!(has(WHITE, KING, 4) && has(WHITE, ROOK, 7))) pos->castling &= ~1;
    if (!(has(WHITE, KING, 4) && has(WHITE, ROOK, 0))) pos->castling &= ~2;
    if (!(has(BLACK, KING, 60) && has(BLACK, ROOK, 63))) pos->castling &= ~4;
    if (!(has(BLACK, KING, 60) && has(BLACK, ROOK, 56))) pos->castling &= ~8;

    p = skipSpace(p);
    if (*p) {
        if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8') {
            int sq = (p[0] - 'a') + 8 * (p[1] - '1');
            // Only a square just passed by a double push of the side not
            // to move: any other would let a capture remove a wrong piece.
            int pushed = pos->side == WHITE ? sq - 8 : sq + 8;
            int wantRank = pos->side == WHITE ? 5 : 2;
            if (rankOf(sq) == wantRank && pos->square[sq] == 0 && pos->square[pushed] == PAWN &&
                colorOn(pos, pushed) == (pos->side ^ 1))
                pos->epSquare = sq;
        }
        // The whole word is skipped even if the square was turned down, so that the fifty-move
        // counter is still found after it.
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            p++;
        p = skipSpace(p);
        if (*p >= '0' && *p <= '9') {
            int v = 0;
            while (*p >= '0' && *p <= '9') {
                // The limit stops further digits from overflowing the int: the value can reach
                // 999999 and then stays there. The move number that may follow is not read.
                if (v < 100000)
                    v = v * 10 + (*p - '0');
                p++;
            }
            pos->fifty = v;
        }
    }
    // Counted from the finished board; afterwards makeMove keeps these words up to date by
    // differences alone.
    for (int c = 0; c < 2; c++)
        pos->material[c] = MATERIAL_BIAS + popCount(piecesOf(pos, PAWN, c)) * materialWeight[PAWN] +
                           popCount(piecesOf(pos, KNIGHT, c)) * materialWeight[KNIGHT] +
                           popCount(piecesOf(pos, BISHOP, c)) * materialWeight[BISHOP] +
                           popCount(piecesOf(pos, ROOK, c)) * materialWeight[ROOK] +
                           popCount(piecesOf(pos, QUEEN, c)) * materialWeight[QUEEN];
    // putPiece has hashed the pieces. These last parts must follow the same scheme as makeMove, or
    // a position reached by moves would get another key than the same one set up from text.
    pos->hashKey ^= castleKey[pos->castling];
    if (pos->epSquare != -1)
        pos->hashKey ^= epKey[pos->epSquare];
    if (pos->side == BLACK)
        pos->hashKey ^= sideKey;
    // Entry i holds the key after i moves, so the starting key takes entry 0 while historyCount is
    // still 0.
    pos->keyHistory[0] = pos->hashKey;
    return 1;
}

int setPosition(Position *pos, const char *text)
{
    if (const char *problem = placementProblem(text)) {
        printLeveled(OUT_STDOUT | OUT_LOG, "info string FEN Error: %s\n", problem);
        return 0;
    }
    // Set up apart, so that a refusal leaves no half-built board behind.
    static Position work;
    // The copy carries over the table pointers and settings, which clearPosition leaves alone and
    // the final assignment writes back.
    work = *pos;
    if (!setUp(&work, text))
        return 0;
    *pos = work;
    return 1;
}

// The game's moves must leave the key history room for the search's root
// move (whose child stops at once at 1023).
static const int MAX_POSITION_HISTORY = KEY_HISTORY - 2;

// Without "startpos" or "fen" the copy of the current position is used as it is, so a bare "moves"
// list plays on from there.
void uciPosition(Position *pos, const char *text)
{
    static Position work;
    work = *pos;
    const char *p = skipSpace(text);
    if (!prefixEqualNoCase(p, "startpos", 8)) {
        p = skipSpace(p + 8);
        setPosition(&work, START_FEN);
    } else if (!prefixEqualNoCase(p, "fen", 3)) {
        p = skipSpace(p + 3);
        if (setPosition(&work, p) == 0)
            return; // refused: the previous position stays
        // setPosition does not tell how far it read, so the rest of the FEN is walked over until
        // "moves" or the end of the text.
        while (*p && prefixEqualNoCase(p, "moves", 5))
            p++;
    }
    p = skipSpace(p);
    if (!prefixEqualNoCase(p, "moves", 5)) {
        p = skipSpace(p + 5);
        while (*p) {
            char token[16];
            int n = 0;
            while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
                // An overlong word is cut to 15 characters but still read to its end, so its tail
                // is not taken for another move.
                if (n < int(sizeof token) - 1)
                    token[n++] = *p;
                p++;
            }
            token[n] = 0;
            // Returning here drops the moves already played on the copy. An illegal move behaves
            // differently: the loop stops and the moves before it are kept.
            if (work.historyCount >= MAX_POSITION_HISTORY) {
                printLeveled(OUT_STDOUT | OUT_LOG, "info string Too many moves: the position is not changed\n");
                return;
            }
            MoveList list;
            // The list is made anew for each move, as a move's flags and captured piece depend on
            // the board at that point.
            generateLegalMoves(&work, &list);
            Move m = parseMove(&list, token);
            if (m == 0) {
                printLeveled(OUT_STDOUT | OUT_LOG, "info string Illegal move: %s\n", token);
                break;
            }
            // Game moves are not taken back, so the record is thrown away after each one.
            UndoInfo undo;
            makeMove(&work, &undo, m);
            p = skipSpace(p);
        }
    }
    *pos = work;
}

// The text names just the two squares; the captured piece and flags come from the matching list
// entry. Returns 0 when nothing matches.
Move parseMove(const MoveList *list, const char *text)
{
    int len = int(std::strlen(text));
    if (len < 4)
        return 0;
    int from = (text[0] - 'a') + 8 * (text[1] - '1');
    int to = (text[2] - 'a') + 8 * (text[3] - '1');
    for (int i = 0; i < list->count; i++) {
        Move m = list->moves[i].move;
        if (moveFrom(m) != from || moveTo(m) != to)
            continue;
        if (m & MOVE_PROMO) {
            // A promotion without a letter, such as "e7e8", means a queen, as does a letter not
            // handled below. With at least four characters, text[4] is at worst the end byte.
            int want = QUEEN;
            char c = text[4];
            if (c == 'b' || c == 'B') want = BISHOP;
            else if (c == 'n' || c == 'N') want = KNIGHT;
            else if (c == 'r' || c == 'R') want = ROOK;
            if (movePromotion(m) != want)
                continue;
        }
        return m;
    }
    return 0;
}

// Writes at most 255 moves and a closing 0, so destination needs room for 256. Well-formed moves
// that are not in the list are passed over without a note.
void parseSearchMoves(const MoveList *list, const char *text, Move *destination)
{
    int n = 0;
    const char *p = skipSpace(text);
    while (*p && n < 255) {
        char token[10];
        int len = 0;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && len < 9)
            token[len++] = *p++;
        token[len] = 0;
        if (len < 4)
            break;
        // The first word that is not a pair of squares ends the list: in "e2e4 wtime 1000", 'w'
        // lies beyond 'h' and reading stops there.
        if (token[0] < 'a' || token[0] > 'h' || token[1] < '1' || token[1] > '8' || token[2] < 'a' ||
            token[2] > 'h' || token[3] < '1' || token[3] > '8')
            break;
        Move m = parseMove(list, token);
        if (m)
            destination[n++] = m;
        p = skipSpace(p);
    }
    destination[n] = 0;
}

const char *moveToString(Move move)
{
    static char buf[8];
    if (move == 0) {
        std::strcpy(buf, "0000");
        return buf;
    }
    int f = moveFrom(move), t = moveTo(move);
    buf[0] = char('a' + fileOf(f));
    buf[1] = char('1' + rankOf(f));
    buf[2] = char('a' + fileOf(t));
    buf[3] = char('1' + rankOf(t));
    buf[4] = 0;
    if (move & MOVE_PROMO) {
        // The letter is picked by kind, so a queen (5) gives 'q'.
        buf[4] = " pnbrqk"[movePromotion(move)];
        buf[5] = 0;
    }
    return buf;
}

// Writes four fields, without the two counters. The longest result is 64 + 7 for the board plus 10
// for the rest, well within the buffer.
const char *positionToFen(const Position *pos)
{
    static char buf[128];
    char *o = buf;
    for (int r = 7; r >= 0; r--) {
        int empty = 0;
        for (int f = 0; f < 8; f++) {
            int sq = r * 8 + f;
            int k = pos->square[sq];
            if (k == 0) {
                empty++;
                continue;
            }
            // The run of empty squares has to be written before the piece that ends it; a run
            // reaching the h-file is written after the loop.
            if (empty) {
                *o++ = char('0' + empty);
                empty = 0;
            }
            *o++ = pieceLetters[colorOn(pos, sq)][k];
        }
        if (empty)
            *o++ = char('0' + empty);
        if (r > 0)
            *o++ = '/';
    }
    *o++ = ' ';
    *o++ = pos->side == WHITE ? 'w' : 'b';
    *o++ = ' ';
    if (pos->castling == 0)
        *o++ = '-';
    if (pos->castling & 1) *o++ = 'K';
    if (pos->castling & 2) *o++ = 'Q';
    if (pos->castling & 4) *o++ = 'k';
    if (pos->castling & 8) *o++ = 'q';
    *o++ = ' ';
    if (pos->epSquare >= 0) {
        *o++ = char('a' + fileOf(pos->epSquare));
        *o++ = char('1' + rankOf(pos->epSquare));
    } else {
        *o++ = '-';
    }
    *o = 0;
    return buf;
}

const char *hex64(uint64_t value)
{
    static char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016llx", (unsigned long long)value);
    return buf;
}

void displayBoard(Position *pos, int mask)
{
    static const char chars[] = ".PNBRQK.pnbrqk";
    for (int r = 7; r >= 0; r--) {
        printLeveled(mask, "\n%d  ", r + 1);
        for (int f = 0; f < 8; f++) {
            int sq = r * 8 + f;
            // Seven characters per colour: a black knight is 1 * 7 + 2 = 9, 'n'. An empty square
            // has colour 0 and kind 0, a dot.
            printLeveled(mask, "%c ", chars[colorOn(pos, sq) * 7 + pos->square[sq]]);
        }
    }
    printLeveled(mask, "\n\n");
    printLeveled(mask, "   a b c d e f g h \n\n");
    printLeveled(mask, "FEN %s\n", positionToFen(pos));
    // With White starting, one move played gives 1 / 2 + 1 = 1 and prints "1. e2e4"; after the
    // reply 2 / 2 = 1 prints "1. ..e7e5".
    if (pos->side == BLACK)
        printLeveled(mask, "%d.%s%s ", pos->historyCount / 2 + 1, " ", moveToString(pos->lastMove));
    else
        printLeveled(mask, "%d.%s%s ", pos->historyCount / 2, " ..", moveToString(pos->lastMove));
    printLeveled(mask, "%s, ", pos->side == WHITE ? "WHITE" : "BLACK");
    printLeveled(mask, "Castle = %d, ", pos->castling);
    printLeveled(mask, "Ep = %d, ", pos->epSquare);
    printLeveled(mask, "Fifty = %d, ", pos->fifty);
    printLeveled(mask, "Ev = %d, ", evaluate(pos));
    // Asks whether the other side attacks the king of the side to move.
    printLeveled(mask, "Ch = %s,\n", squaresAttacked(pos, pos->side ^ 1, piecesOf(pos, KING, pos->side)) ? "T" : "F");
    // The two keys need separate prints, because hex64 hands out the same buffer each time.
    printLeveled(mask, "H = %s, ", hex64(pos->hashKey));
    printLeveled(mask, "PH = %s\n", hex64(pos->pawnKey));
}

// Toggles, so one call removes a piece or puts it back. The square array, occupancy, score and
// keys are left to the caller.
static inline void flipPiece(Position *pos, int c, int k, int q)
{
    pos->pieces[k - 1] ^= bitMask[q];
    pos->colours[c] ^= bitMask[q];
}

// The move must fit this position, as no legality test is made here. Everything is saved before
// the first change, because unmakeMove copies the keys, score and counters back rather than
// reversing them.
void makeMove(Position *pos, UndoInfo *undo, Move move)
{
    int s = pos->side, x = s ^ 1;
    int f = moveFrom(move), t = moveTo(move);
    undo->lastMove = pos->lastMove;
    undo->castling = pos->castling;
    undo->fifty = pos->fifty;
    undo->epSquare = pos->epSquare;
    undo->material[0] = pos->material[0];
    undo->material[1] = pos->material[1];
    undo->psqScore = pos->psqScore;
    undo->hashKey = pos->hashKey;
    undo->pawnKey = pos->pawnKey;

    // Masking with both squares covers king moves, rook moves and a rook taken at home: a rook
    // from h1 taking on h8 gives 15 & 14 & 11 = 10, leaving both queen-side rights.
    int rights = pos->castling & castleMask[f] & castleMask[t];
    // The old square's key must be taken out while epSquare still holds it.
    if (pos->epSquare != -1)
        pos->hashKey ^= epKey[pos->epSquare];
    pos->hashKey ^= castleKey[pos->castling] ^ castleKey[rights] ^ sideKey;
    pos->castling = rights;
    pos->epSquare = -1;
    pos->lastMove = move;
    // Counted up first; pawn moves and captures below set it back to 0.
    pos->fifty++;

    int k = movePiece(move);
    if (move & MOVE_PROMO) {
        int p = movePromotion(move);
        pos->pieces[PAWN - 1] ^= bitMask[f];
        pos->hashKey ^= pieceKey[s][PAWN][f];
        pos->pawnKey ^= pieceKey[s][PAWN][f];
        pos->fifty = 0;
        // The pawn becomes another piece, so its weight goes out as the new one's comes in. A
        // capture on the same square is handled further down.
        pos->material[s] += materialWeight[p] - materialWeight[PAWN];
        pos->square[t] = p;
        pos->pieces[p - 1] ^= bitMask[t];
        pos->hashKey ^= pieceKey[s][p][t];
        pos->psqScore += psqPair[s][p][t] - psqPair[s][PAWN][f];
    } else {
        pos->square[t] = k;
        // When a knight takes a knight, this toggle clears the target's bit and the capture below
        // sets it again. The result is right because both steps use XOR; OR here would lose the
        // piece.
        pos->pieces[k - 1] ^= bitMask[f] | bitMask[t];
        pos->hashKey ^= pieceKey[s][k][f] ^ pieceKey[s][k][t];
        pos->psqScore += psqPair[s][k][t] - psqPair[s][k][f];
        if (k == PAWN) {
            pos->pawnKey ^= pieceKey[s][k][f] ^ pieceKey[s][k][t];
            pos->fifty = 0;
            if (move & MOVE_DOUBLE) {
                // Set to the square passed over: e2-e4 (28) gives 20, e3. This happens after every
                // double push, even if no pawn can capture there.
                pos->epSquare = s == WHITE ? t - 8 : t + 8;
                pos->hashKey ^= epKey[pos->epSquare];
            }
        } else if (k == KING) {
            pos->kingSquare[s] = t;
            if (move & MOVE_CASTLE) {
                int rf, rt;
                // The king's target alone tells the rook's path: c1 (2) brings a1 to d1, g1 (6) h1
                // to f1, c8 (58) a8 to d8, and g8 h8 to f8.
                if (t == 2) { rf = 0; rt = 3; }
                else if (t == 6) { rf = 7; rt = 5; }
                else if (t == 58) { rf = 56; rt = 59; }
                else { rf = 63; rt = 61; }
                pos->square[rt] = ROOK;
                pos->square[rf] = 0;
                flipPiece(pos, s, ROOK, rf);
                flipPiece(pos, s, ROOK, rt);
                pos->hashKey ^= pieceKey[s][ROOK][rf] ^ pieceKey[s][ROOK][rt];
                pos->psqScore += psqPair[s][ROOK][rt] - psqPair[s][ROOK][rf];
            }
        }
    }

    int v = moveCaptured(move);
    // Tested first because the pawn taken is not on the target square but one rank behind it:
    // White capturing onto e6 (44) clears e5 (36).
    if (move & MOVE_EP) {
        int e = s == WHITE ? t - 8 : t + 8;
        pos->square[e] = 0;
        flipPiece(pos, x, PAWN, e);
        pos->fifty = 0;
        pos->psqScore -= psqPair[x][PAWN][e];
        pos->material[x] -= materialWeight[PAWN];
        pos->hashKey ^= pieceKey[x][PAWN][e];
        pos->pawnKey ^= pieceKey[x][PAWN][e];
    } else if (v == KING) {
        // The king is left in the bitboards and just logged; unmakeMove relies on this and puts
        // back the square entry alone.
        printLeveled(OUT_DUMP, "Move capturing the King: %s\n", moveToString(move));
        displayBoard(pos, OUT_DUMP);
    } else if (v != 0) {
        flipPiece(pos, x, v, t);
        pos->fifty = 0;
        // Subtracting takes the piece out for either colour, since its value already carries the
        // sign.
        pos->psqScore -= psqPair[x][v][t];
        pos->material[x] -= materialWeight[v];
        pos->hashKey ^= pieceKey[x][v][t];
        if (v == PAWN)
            pos->pawnKey ^= pieceKey[x][v][t];
    }

    pos->square[f] = 0;
    pos->colours[s] ^= bitMask[f] | bitMask[t];
    // Rebuilt from the two colours because toggling would clear the target on a capture, where it
    // was occupied before and stays so.
    pos->occupancy = pos->colours[WHITE] | pos->colours[BLACK];
    pos->ply++;
    // The count goes up before the key is stored, so keyHistory[historyCount] is the key of the
    // current position.
    pos->historyCount++;
    pos->keyHistory[pos->historyCount] = pos->hashKey;
    pos->side = x;
    // A new pawn key: the evaluation's pawn entry starts loading now.
    if (pos->pawnKey != undo->pawnKey && pos->pawnTable)
        __builtin_prefetch(pos->pawnTable + (uint32_t(pos->pawnKey) & pos->pawnMask));
}

void unmakeMove(Position *pos, UndoInfo *undo)
{
    // The move to take back is read from the position, so it must be fetched before lastMove is
    // restored. The side to move is now the opponent, hence the flip to find the mover.
    Move move = pos->lastMove;
    int s = pos->side ^ 1, x = pos->side;
    int f = moveFrom(move), t = moveTo(move);
    pos->ply--;
    pos->historyCount--;
    pos->side = s;
    pos->lastMove = undo->lastMove;
    pos->epSquare = undo->epSquare;
    pos->castling = undo->castling;
    pos->fifty = undo->fifty;
    pos->material[0] = undo->material[0];
    pos->material[1] = undo->material[1];
    pos->psqScore = undo->psqScore;
    pos->hashKey = undo->hashKey;
    pos->pawnKey = undo->pawnKey;

    int k = movePiece(move);
    if (move & MOVE_PROMO) {
        int p = movePromotion(move);
        pos->square[f] = PAWN;
        // The pawn returns to its own square and the promoted piece leaves the target; square[t]
        // is settled by the capture part below.
        pos->pieces[PAWN - 1] ^= bitMask[f];
        pos->pieces[p - 1] ^= bitMask[t];
    } else {
        pos->square[f] = k;
        pos->pieces[k - 1] ^= bitMask[f] | bitMask[t];
        if (k == KING) {
            pos->kingSquare[s] = f;
            if (move & MOVE_CASTLE) {
                int rf, rt;
                // The same mapping as in makeMove; both must change together, or the rook would go
                // back to the wrong square.
                if (t == 2) { rf = 0; rt = 3; }
                else if (t == 6) { rf = 7; rt = 5; }
                else if (t == 58) { rf = 56; rt = 59; }
                else { rf = 63; rt = 61; }
                pos->square[rf] = ROOK;
                pos->square[rt] = 0;
                flipPiece(pos, s, ROOK, rf);
                flipPiece(pos, s, ROOK, rt);
            }
        }
    }

    int v = moveCaptured(move);
    if (move & MOVE_EP) {
        int e = s == WHITE ? t - 8 : t + 8;
        // The target was empty before the capture, and the pawn returns behind it.
        pos->square[t] = 0;
        pos->square[e] = PAWN;
        flipPiece(pos, x, PAWN, e);
    } else if (v == KING) {
        pos->square[t] = KING; // the king was never removed
    } else if (v != 0) {
        // The mover's kind still stands on the target here and is overwritten by the captured
        // piece, or by 0 if there was none.
        pos->square[t] = v;
        flipPiece(pos, x, v, t);
    } else {
        pos->square[t] = 0;
    }

    pos->colours[s] ^= bitMask[f] | bitMask[t];
    pos->occupancy = pos->colours[WHITE] | pos->colours[BLACK];
}
