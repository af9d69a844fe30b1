// FEN set-up, diagnostics and perft.
#include "position.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "bitboard.h"
#include "board.h"
#include "eval.h"
#include "movegen.h"
#include "pst.h"
#include "see.h"

namespace sloam {

// Sets up a position from FEN text, prints boards and moves, and counts move-tree nodes.
// set_position first saves the current state, then rebuilds the bitboards and the first history
// record from nothing; a rejected text brings the saved state back. The perft functions walk the
// tree with genmoves, domove and undomove, and add to these counters by ply without clearing them,
// so the caller must zero them before a new count.
uint64_t nodesx[MAXPLY];
char str[16];
// Indexed by piece code. The 0 at index 0 ends the text after four characters when a move does not
// promote.
const char promstr[8] = {0, 'p', 'n', 'b', 'r', 'q', 'k', 0};

namespace {

// Holds the one backup that set_position can fall back on; a second save overwrites it.
struct Saved {
    BITBOARD pieces[2][8];
    BITBOARD empty[4];
    HistRec hist[HISTORY_SIZE];
    int index;
};
Saved saved;

void save_position()
{
    memcpy(saved.pieces, pieces, sizeof pieces);
    memcpy(saved.empty, empty, sizeof empty);
    saved.index = hist_index();
    // Only the records up to the current one are in use, so the rest need no copy.
    memcpy(saved.hist, H, sizeof(HistRec) * (saved.index + 1));
}

void restore_position()
{
    memcpy(pieces, saved.pieces, sizeof pieces);
    memcpy(empty, saved.empty, sizeof empty);
    memcpy(H, saved.hist, sizeof(HistRec) * (saved.index + 1));
    // status points into H, so it must be set again along with the records.
    status = H + saved.index;
}

// Returns 0 so that set_position can pass the failure straight on.
int refuse(const char *why)
{
    restore_position();
    printf("info string %s: position refused\n", why);
    return 0;
}

// Keeps the material and square sums and both hashes in step with the bitboards. The XOR needs a
// vacant square, because a second call for the same piece would remove it; status must already
// point at a cleared record.
void place(int side, int piece, int sq)
{
    pieces[side][piece] ^= bitmask000[sq];
    pieces[side][0] ^= bitmask000[sq];
    status->mg[side] += pcval[piece] + pst[side][piece][sq].mg;
    status->eg[side] += endpcval[piece] + pst[side][piece][sq].eg;
    status->hash ^= zobrist[side][piece][sq];
    if (piece == PAWN) status->pawnhash ^= zobrist[side][piece][sq];
}

bool has(int side, int piece, int sq) { return (pieces[side][piece] & bitmask000[sq]) != 0; }

} // namespace

// Returns 1 and writes *side only when the whole text is accepted. The checks run after the
// globals have been overwritten, so each failing exit must restore them first.
int set_position(const char *fen, int *side)
{
    save_position();
    memset(M, 0, sizeof M);
    memset(H, 0, sizeof H);
    memset(pieces, 0, sizeof pieces);
    memset(empty, 0, sizeof empty);
    status = H;
    status->castle = 0;
    status->epsq = -1;

    static const char letters[] = "PNBRQK";
    const char *p = fen;
    int rank = 7, file = 0;
    // Each slash or space steps down one rank, so a full board field ends the loop at the space
    // after its eighth rank.
    while (rank >= 0) {
        char c = *p;
        if (c == 0) break;
        p++;
        if (c == '/' || c == ' ') {
            rank--;
            file = 0;
            continue;
        }
        if (c >= '1' && c <= '8') {
            int n = c - '0';
            if (file + n > 8) return refuse("rank with more than eight squares");
            for (int i = 0; i < n; i++) toggle_empty(rank * 8 + file++);
            continue;
        }
        const char *l = strchr(letters, toupper((unsigned char)c));
        if (!l || c == 0) {
            restore_position();
            puts("Error!");
            return 0;
        }
        if (file >= 8) return refuse("rank with more than eight squares");
        // Piece codes follow the order of letters from 1, so N becomes 2; upper case is White.
        place(isupper((unsigned char)c) ? WHITE : BLACK, int(l - letters) + 1, rank * 8 + file++);
    }
    // Squares a short board field left out count as empty.
    for (int sq = 0; sq < 64; sq++)
        if (!(pieces[WHITE][0] & bitmask000[sq]) && !(pieces[BLACK][0] & bitmask000[sq]) &&
            !(empty[R000] & bitmask000[sq]))
            toggle_empty(sq);
    // Other code takes the lowest bit of a king bitboard as the king's square, so each must hold
    // exactly one.
    if (bitcnt(pieces[WHITE][KING]) != 1 || bitcnt(pieces[BLACK][KING]) != 1)
        return refuse("each side needs one king");

    while (isspace((unsigned char)*p)) p++;
    int s;
    if (*p == 'b' || *p == 'B') s = BLACK;
    else if (*p == 'w' || *p == 'W') s = WHITE;
    else {
        restore_position();
        puts("Error!");
        return 0;
    }
    p++;
    // A search would begin by taking the king, which no position of a game allows.
    if (king_attacked(1 - s)) return refuse("the side to move can take the king");

    while (isspace((unsigned char)*p)) p++;
    // Letters other than these four, such as a dash, add no right.
    int castle = 0;
    while (*p && !isspace((unsigned char)*p)) {
        switch (*p) {
        case 'K': castle |= 1; break;
        case 'Q': castle |= 2; break;
        case 'k': castle |= 4; break;
        case 'q': castle |= 8; break;
        }
        p++;
    }
    // The generator trusts the rights: keep only those the king and rook still support.
    if (!has(WHITE, KING, 4)) castle &= ~3;
    // Squares 0, 4 and 7 are a1, e1 and h1. KQkq gives 15, and without a rook on h1 it drops to
    // 14.
    if (!has(WHITE, ROOK, 7)) castle &= ~1;
    if (!has(WHITE, ROOK, 0)) castle &= ~2;
    if (!has(BLACK, KING, 60)) castle &= ~12;
    if (!has(BLACK, ROOK, 63)) castle &= ~4;
    if (!has(BLACK, ROOK, 56)) castle &= ~8;
    status->castle = castle;

    while (isspace((unsigned char)*p)) p++;
    if (*p) {
        if (*p >= 'a' && *p <= 'h' && p[1] >= '1' && p[1] <= '8') {
            // Only a square behind a pawn that can just have advanced two ranks: any other
            // would make the en-passant capture remove a pawn that is not there.
            int ep = (p[0] - 'a') + 8 * (p[1] - '1');
            // With Black to move, e3 gives ep = 4 + 16 = 20, and the white pawn must stand on 28,
            // which is e4.
            int pawn = s == WHITE ? ep - 8 : ep + 8;
            bool shape = s == WHITE ? rank_of(ep) == 5 : rank_of(ep) == 2;
            if (shape && (empty[R000] & bitmask000[ep]) && has(1 - s, PAWN, pawn)) status->epsq = ep;
        }
        while (*p && !isspace((unsigned char)*p)) p++;
        while (isspace((unsigned char)*p)) p++;
        // Without a number here the counter keeps the 0 from the cleared record.
        if (isdigit((unsigned char)*p)) sscanf(p, "%d", &status->fifty);
    }
    // The pieces are already hashed by place. Castling rights, en-passant square and side to move
    // complete the key, and -1 must not be used as an index.
    status->hash ^= zobcastle[status->castle];
    if (status->epsq != -1) status->hash ^= zobepsq[status->epsq];
    if (s == BLACK) status->hash ^= zobcolor;
    *side = s;
    return 1;
}

// The text lives in the shared buffer str, so the next call overwrites it. From 12 to 28 reads
// e2e4.
const char *displaymove(int move)
{
    if (move == 0) {
        strcpy(str, "0000");
        return str;
    }
    int f = mv_from(move), t = mv_to(move);
    snprintf(str, sizeof str, "%c%c%c%c%c", 'a' + file_of(f), '1' + rank_of(f), 'a' + file_of(t),
             '1' + rank_of(t), promstr[mv_prom(move)]);
    return str;
}

void displaybs2()
{
    for (int r = 7; r >= 0; r--) {
        printf("\n%d  ", r + 1);
        for (int f = 0; f < 8; f++) {
            BITBOARD b = bitmask000[r * 8 + f];
            char c = '-';
            if (!(empty[R000] & b)) {
                int col = getcolor(b);
                c = pcstr[getpiece(b, col) + (col == BLACK ? 7 : 0)];
            }
            printf("%c ", c);
        }
    }
    puts("\n");
    puts("   a b c d e f g h \n");
}

void displaybs(int side)
{
    displaybs2();
    int idx = hist_index();
    // The record before the current one holds the move that led here; right after set-up there is
    // none.
    int last = idx > 0 ? H[idx - 1].move : 0;
    char lastmove[16];
    strcpy(lastmove, displaymove(last));
    int see = last ? swap(last, 1 - side) : 0;
    // After one half-move Black is to move and the number is 0 + 1 = 1; after two it is 1 + 0,
    // still 1.
    printf("%d.%s%s  %s  incheck: %d  castle: %d  epsq: %d  eval: %d  fifty: %d  SEE: %d\n\n",
           idx / 2 + (side == BLACK ? 1 : 0), side == BLACK ? " " : " ..", lastmove,
           side == BLACK ? "BLACK" : "WHITE", king_attacked(side) ? 1 : 0, status->castle, status->epsq,
           eval(side, -32767, 32767), status->fifty, see);
}

// Counts legal moves at each ply up to and including lastply. Each ply has its own list in M, so
// the recursion leaves the caller's moves intact.
void perft(int ply, int lastply, int side)
{
    if (ply > lastply) return;
    int n = genmoves(side, ply);
    for (int i = 0; i < n; i++) {
        // A move that domove rejects is not undone.
        if (!domove(M[ply][i].move, side)) continue;
        nodesx[ply]++;
        perft(ply + 1, lastply, 1 - side);
        undomove(side);
    }
}

// Walks the same tree as perft but also evaluates each position reached and drops the result,
// which puts eval through every node.
void perft2(int ply, int lastply, int side)
{
    if (ply > lastply) return;
    int n = genmoves(side, ply);
    for (int i = 0; i < n; i++) {
        if (!domove(M[ply][i].move, side)) continue;
        eval(1 - side, 0, 0);
        nodesx[ply]++;
        perft2(ply + 1, lastply, 1 - side);
        undomove(side);
    }
}

} // namespace sloam
