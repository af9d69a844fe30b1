// Shared helpers of the engine's unit tests.
#ifndef GEN2006_TEST_UTIL_H
#define GEN2006_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitboard.h"
#include "board.h"
#include "movegen.h"
#include "position.h"

// Builds the tables once per test program.
inline void engineReady()
{
    static bool done = false;
    if (!done) {
        sloam::initarr();
        done = true;
    }
}

inline int sq(const char *s) { return (s[0] - 'a') + 8 * (s[1] - '1'); }

// Sets up a FEN and returns the side to move; a refused FEN fails the test, as it
// would leave the position before it in place.
inline int setup(const char *fen)
{
    engineReady();
    int side = 0;
    EXPECT_TRUE(sloam::set_position(fen, &side)) << fen;
    return side;
}

inline std::vector<std::string> moveTexts(int ply, int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; i++) v.push_back(sloam::displaymove(sloam::M[ply][i].move));
    return v;
}

inline std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (auto &x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// The text form of a move by its squares, as the engine finds it among the generated moves.
inline int findMove(int side, const char *text)
{
    int n = sloam::genmoves(side, 62);
    for (int i = 0; i < n; i++)
        if (std::string(sloam::displaymove(sloam::M[62][i].move)) == text) return sloam::M[62][i].move;
    return 0;
}

inline std::vector<std::string> legalMoves(int side)
{
    std::vector<std::string> v;
    int n = sloam::genmoves(side, 61);
    for (int i = 0; i < n; i++) {
        int m = sloam::M[61][i].move;
        if (sloam::domove(m, side)) {
            sloam::undomove(side);
            v.push_back(sloam::displaymove(m));
        }
    }
    return v;
}

struct BoardSnapshot {
    sloam::BITBOARD pieces[2][8];
    sloam::BITBOARD empty[4];
    sloam::HistRec rec;
    int index;
    static BoardSnapshot take()
    {
        BoardSnapshot s;
        memcpy(s.pieces, sloam::pieces, sizeof s.pieces);
        memcpy(s.empty, sloam::empty, sizeof s.empty);
        s.rec = *sloam::status;
        s.index = sloam::hist_index();
        return s;
    }
    bool operator==(const BoardSnapshot &o) const
    {
        return memcmp(pieces, o.pieces, sizeof pieces) == 0 && memcmp(empty, o.empty, sizeof empty) == 0 &&
               index == o.index && rec.castle == o.rec.castle && rec.epsq == o.rec.epsq &&
               rec.fifty == o.rec.fifty && rec.mg[0] == o.rec.mg[0] && rec.mg[1] == o.rec.mg[1] &&
               rec.eg[0] == o.rec.eg[0] && rec.eg[1] == o.rec.eg[1] && rec.hash == o.rec.hash &&
               rec.pawnhash == o.rec.pawnhash;
    }
};

// True when the current record's keys and sums equal those recomputed from the board sets.
bool recordMatchesBoard(int side);

#endif
