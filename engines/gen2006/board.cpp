// Make and unmake move on the rotated bitboards with incremental keys and sums.
#include "board.h"

#include "bitboard.h"
#include "evalcache.h"
#include "pst.h"
#include "tt.h"

namespace sloam {

// Plays and takes back moves on the shared bitboards, with a stack of position records for
// whatever toggling cannot restore. domove toggles the pieces, rolls them back if the mover's own
// king is left attacked, and otherwise fills the next record and advances status. undomove steps
// status back and toggles the same move again, so moves must be undone last first, each with the
// side that made it.
HistRec H[HISTORY_SIZE];
HistRec *status = H;

static inline void toggle_piece(int side, int piece, int sq)
{
    pieces[side][piece] ^= bitmask000[sq];
    pieces[side][0] ^= bitmask000[sq];
}

// The captured pawn stands one rank behind the landing square: a white capture landing on 43
// removes the pawn on 35.
static inline int ep_victim(int side, int to) { return side == WHITE ? to - 8 : to + 8; }

// White's king going 4 to 2 brings the rook from 0 to 3, and 4 to 6 brings it from 7 to 5; Black's
// squares are 56 higher.
static void rook_squares(int side, int from, int to, int *rf, int *rt)
{
    int base = side == WHITE ? 0 : 56;
    if (from - to == 2) {
        *rf = base;
        *rt = base + 3;
    } else {
        *rf = base + 7;
        *rt = base + 5;
    }
}

// An ordinary king step changes the square number by 1, 7, 8 or 9, so a difference of 2 means
// castling.
static inline bool castles(int piece, int from, int to)
{
    return piece == KING && (from - to == 2 || to - from == 2);
}

// Returns only the XOR of the piece keys; domove adds the side, castling and en-passant keys.
// status must still be the record from before the move, since its epsq identifies an en-passant
// capture.
BITBOARD updateboards1(int side, int from, int to, int piece, int capt, int prom, BITBOARD *pawndelta)
{
    BITBOARD key = zobrist[side][piece][from] ^ zobrist[side][piece][to];
    if (piece == PAWN) *pawndelta ^= key;
    toggle_piece(side, piece, from);
    toggle_piece(side, piece, to);

    bool ep = piece == PAWN && !prom && to == status->epsq;
    // The target of an ordinary capture stays occupied, so only from changes in the empty sets. En
    // passant lands on an empty square and takes the other branch.
    if (capt && !ep) {
        key ^= zobrist[1 - side][capt][to];
        if (capt == PAWN) *pawndelta ^= zobrist[1 - side][PAWN][to];
        toggle_piece(1 - side, capt, to);
        toggle_empty(from);
    } else {
        toggle_empty(from);
        toggle_empty(to);
    }
    // The pawn already stands on to and is exchanged there, so its key for to cancels out and
    // occupancy stays the same.
    if (piece == PAWN && prom) {
        key ^= zobrist[side][PAWN][to] ^ zobrist[side][prom][to];
        *pawndelta ^= zobrist[side][PAWN][to];
        pieces[side][PAWN] ^= bitmask000[to];
        pieces[side][prom] ^= bitmask000[to];
    } else if (ep) {
        int v = ep_victim(side, to);
        key ^= zobrist[1 - side][PAWN][v];
        *pawndelta ^= zobrist[1 - side][PAWN][v];
        toggle_piece(1 - side, PAWN, v);
        toggle_empty(v);
    }
    if (castles(piece, from, to)) {
        int rf, rt;
        rook_squares(side, from, to, &rf, &rt);
        key ^= zobrist[side][ROOK][rf] ^ zobrist[side][ROOK][rt];
        toggle_piece(side, ROOK, rf);
        toggle_piece(side, ROOK, rt);
        toggle_empty(rf);
        toggle_empty(rt);
    }
    return key;
}

// Toggling is its own inverse, so the same toggles restore the boards. No key is needed because
// the earlier record still holds it, and status must point to that record for the epsq test.
void updateboards2(int side, int from, int to, int piece, int capt, int prom)
{
    if (castles(piece, from, to)) {
        int rf, rt;
        rook_squares(side, from, to, &rf, &rt);
        toggle_piece(side, ROOK, rf);
        toggle_piece(side, ROOK, rt);
        toggle_empty(rf);
        toggle_empty(rt);
    }
    bool ep = piece == PAWN && !prom && to == status->epsq;
    if (piece == PAWN && prom) {
        pieces[side][PAWN] ^= bitmask000[to];
        pieces[side][prom] ^= bitmask000[to];
    } else if (ep) {
        int v = ep_victim(side, to);
        toggle_piece(1 - side, PAWN, v);
        toggle_empty(v);
    }
    if (capt && !ep) {
        toggle_piece(1 - side, capt, to);
        toggle_empty(from);
    } else {
        toggle_empty(from);
        toggle_empty(to);
    }
    toggle_piece(side, piece, from);
    toggle_piece(side, piece, to);
}

int islegalcastle(int from, int mid, int to, int side)
{
    int opp = 1 - side;
    if (isatt(opp, bitmask000[from]) || isatt(opp, bitmask000[mid]) || isatt(opp, bitmask000[to]))
        return 0;
    if (!(empty[R000] & bitmask000[mid]) || !(empty[R000] & bitmask000[to])) return 0;
    // Castling from 4 to 2 also needs square 1 empty for the rook to pass; unlike the king's
    // squares, it may be attacked.
    if (from - to == 2 && !(empty[R000] & bitmask000[to - 1])) return 0;
    return 1;
}

// Looks outward from the king's square, since a piece that could be hit from there by its own kind
// of move attacks the king. The step tables also catch adjacent queens and bishops before any
// slide lookup. The king must be on the board, as fastlsb needs a non-empty set.
bool king_attacked(int side)
{
    int k = fastlsb(pieces[side][KING]);
    const BITBOARD *o = pieces[1 - side];
    if ((o[KING] | o[QUEEN]) & kingmoves[k]) return true;
    if ((o[PAWN] | o[BISHOP]) & pawncaps[k][side]) return true;
    if (o[KNIGHT] & knightmoves[k]) return true;
    // The slides are looked up only where the other side has such pieces
    // (in many endings it has none).
    BITBOARD rq = o[ROOK] | o[QUEEN], bq = o[BISHOP] | o[QUEEN];
    if (rq && (rq & rookslide(k))) return true;
    if (bq && (bq & bishopslide(k))) return true;
    return false;
}

int domove(int move, int side)
{
    int from = mv_from(move), to = mv_to(move), piece = mv_piece(move);
    int capt = mv_capt(move), prom = mv_prom(move);
    // The history is a fixed array: a move that would run past it is refused.
    if (!hist_room()) return 0;
    if (castles(piece, from, to) && !islegalcastle(from, (from + to) / 2, to, side)) return 0;

    BITBOARD pawndelta = 0;
    BITBOARD key = updateboards1(side, from, to, piece, capt, prom, &pawndelta);
    // The new key but for castling rights and en-passant squares: the next
    // node's entries start loading before the legality test.
    BITBOARD early = status->hash ^ zobcolor ^ key;
    if (tt.table) __builtin_prefetch(tt.table + (uint32_t(early) & tt.mask));
    if (ct.table) __builtin_prefetch(ct.table + (uint32_t(early) & ct.mask));
    if (king_attacked(side)) {
        updateboards2(side, from, to, piece, capt, prom);
        return 0;
    }

    // The new record is written field by field from the old one, each once:
    // a copy followed by updates in place would read back its own stores, and
    // the copy would read the move just stored into the old record.
    HistRec *old = status;
    HistRec *n = status + 1;
    const int opp = 1 - side;
    int mgs = pst[side][piece][to].mg - pst[side][piece][from].mg;
    int egs = pst[side][piece][to].eg - pst[side][piece][from].eg;
    int mgo = 0, ego = 0;

    int epsq = -1;
    if (piece == PAWN) {
        if (side == WHITE && rank_of(from) == 1 && rank_of(to) == 3) epsq = to - 8;
        if (side == BLACK && rank_of(from) == 6 && rank_of(to) == 4) epsq = to + 8;
        // The square is kept only if an enemy pawn stands where it could capture: after 12 to 28
        // epsq is 20, and a black pawn must be on 27 or 29. Otherwise the key would differ from
        // that of the same position reached another way, and reps would miss the repetition.
        if (epsq != -1 && !(pieces[opp][PAWN] & pawncaps[epsq][side])) epsq = -1;
    }
    int fifty = (capt || piece == PAWN) ? 0 : old->fifty + 1;

    if (capt) {
        mgo -= pcval[capt] + pst[opp][capt][to].mg;
        ego -= endpcval[capt] + pst[opp][capt][to].eg;
    }
    if (piece == PAWN && prom) {
        mgs += pcval[prom] - 80 - pst[side][PAWN][to].mg + pst[side][prom][to].mg;
        egs += endpcval[prom] - 100 - pst[side][PAWN][to].eg + pst[side][prom][to].eg;
    } else if (piece == PAWN && to == old->epsq) {
        // The capture term above charged the pawn as if it stood on to; this moves the charge to
        // v, where it really stood.
        int v = ep_victim(side, to);
        mgo += pst[opp][PAWN][to].mg - pst[opp][PAWN][v].mg;
        ego += pst[opp][PAWN][to].eg - pst[opp][PAWN][v].eg;
    }
    if (castles(piece, from, to)) {
        int rf, rt;
        rook_squares(side, from, to, &rf, &rt);
        fifty = 0;
        mgs += pst[side][ROOK][rt].mg - pst[side][ROOK][rf].mg;
        egs += pst[side][ROOK][rt].eg - pst[side][ROOK][rf].eg;
    }
    // Both squares are masked, so rights can be lost through a piece arriving on a square, such as
    // a capture there, as well as through one leaving it.
    int castle = old->castle & castlemask[from] & castlemask[to];

    BITBOARD h = old->hash ^ zobcastle[old->castle] ^ zobcastle[castle] ^ zobcolor ^ key;
    if (epsq != -1) h ^= zobepsq[epsq];
    if (old->epsq != -1) h ^= zobepsq[old->epsq];

    n->move = 0;
    n->castle = castle;
    n->epsq = epsq;
    n->fifty = fifty;
    n->mg[side] = old->mg[side] + mgs;
    n->eg[side] = old->eg[side] + egs;
    n->mg[opp] = old->mg[opp] + mgo;
    n->eg[opp] = old->eg[opp] + ego;
    n->hash = h;
    n->pawnhash = old->pawnhash ^ pawndelta;
    old->move = move;
    status = n;
    // The next node looks the new keys up: their entries start loading now.
    if (tt.table) {
        const TransEntry *b = tt.table + (uint32_t(h) & tt.mask);
        if (h != early) __builtin_prefetch(b);
        __builtin_prefetch(b + 3);
    }
    if (ct.table && h != early) __builtin_prefetch(ct.table + (uint32_t(h) & ct.mask));
    if (pawndelta && pt.table) __builtin_prefetch(pt.table + (uint32_t(n->pawnhash) & pt.mask));
    return 1;
}

void undomove(int side)
{
    status--;
    int m = status->move;
    updateboards2(side, mv_from(m), mv_to(m), mv_piece(m), mv_capt(m), mv_prom(m));
}

// Returns 1 once n earlier records share the current key, or when fifty reaches 100. The same side
// is to move only every second ply and the shortest cycle takes four, hence the start at 4 and
// step of 2. Positions before the last reset of fifty are not searched.
int reps(int n)
{
    int fifty = status->fifty;
    if (fifty > 99) return 1;
    if (fifty < 4) return 0;
    int count = 0;
    int idx = hist_index();
    for (int k = 4; k <= fifty && idx - k >= 0; k += 2) {
        if (H[idx - k].hash == status->hash && ++count >= n) return 1;
    }
    return 0;
}

} // namespace sloam
