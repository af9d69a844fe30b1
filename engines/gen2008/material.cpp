#include "material.h"

#include <cstring>

MaterialEntry materialTable[MATERIAL_SIGNATURES][MATERIAL_SIGNATURES];

int materialSignature(int pawns, int knights, int bishops, int rooks, int queens)
{
    return pawns + 9 * knights + 27 * bishops + 81 * rooks + 243 * queens;
}

// One side's units (without the king): queens, rooks, bishops, knights, pawns.
struct Units {
    int q, r, b, n, p;
};

static bool same(const Units &a, const Units &b)
{
    return a.q == b.q && a.r == b.r && a.b == b.b && a.n == b.n && a.p == b.p;
}

// The drawn pairs; each holds with either side as White.
static const Units drawPairs[][2] = {
    {{0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}}, // K - KN
    {{0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}}, // K - KB
    {{0, 0, 0, 0, 0}, {0, 0, 0, 2, 0}}, // K - KNN
    {{0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}}, // KN - KB
    {{0, 0, 0, 1, 0}, {0, 1, 0, 0, 0}}, // KN - KR
    {{0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}, // KN - KP
    {{0, 0, 0, 1, 0}, {0, 0, 0, 0, 2}}, // KN - KPP
    {{0, 0, 0, 1, 0}, {0, 0, 0, 0, 3}}, // KN - KPPP
    {{0, 0, 0, 1, 0}, {0, 0, 0, 2, 0}}, // KN - KNN
    {{0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}}, // KB - KR
    {{0, 0, 1, 0, 0}, {0, 0, 0, 0, 1}}, // KB - KP
    {{0, 0, 1, 0, 0}, {0, 0, 0, 0, 2}}, // KB - KPP
    {{0, 0, 1, 0, 0}, {0, 0, 0, 0, 3}}, // KB - KPPP
    {{0, 0, 1, 0, 0}, {0, 0, 0, 2, 0}}, // KB - KNN
    {{0, 1, 0, 0, 0}, {0, 0, 0, 2, 0}}, // KR - KNN
    {{0, 1, 0, 0, 0}, {0, 1, 0, 1, 0}}, // KR - KRN
    {{0, 1, 0, 0, 0}, {0, 1, 1, 0, 0}}, // KR - KRB
    {{0, 0, 0, 2, 0}, {0, 0, 0, 1, 1}}, // KNN - KNP
    {{0, 0, 0, 2, 0}, {0, 0, 0, 1, 2}}, // KNN - KNPP
    {{0, 0, 0, 2, 0}, {0, 0, 0, 1, 3}}, // KNN - KNPPP
    {{0, 0, 0, 2, 0}, {0, 0, 1, 0, 1}}, // KNN - KBP
    {{0, 0, 0, 2, 0}, {0, 0, 1, 0, 2}}, // KNN - KBPP
};

int materialIsDraw(int wq, int bq, int wr, int br, int wb, int bb, int wn, int bn, int wp, int bp)
{
    Units w = {wq, wr, wb, wn, wp};
    Units b = {bq, br, bb, bn, bp};
    for (const auto &pair : drawPairs)
        if ((same(w, pair[0]) && same(b, pair[1])) || (same(w, pair[1]) && same(b, pair[0])))
            return 1;
    return 0;
}

void initMaterial()
{
    std::memset(materialTable, 0, sizeof materialTable);
    for (int wq = 0; wq <= 1; wq++)
    for (int bq = 0; bq <= 1; bq++)
    for (int wr = 0; wr <= 2; wr++)
    for (int br = 0; br <= 2; br++)
    for (int wb = 0; wb <= 2; wb++)
    for (int bb = 0; bb <= 2; bb++)
    for (int wn = 0; wn <= 2; wn++)
    for (int bn = 0; bn <= 2; bn++)
    for (int wp = 0; wp <= 8; wp++)
    for (int bp = 0; bp <= 8; bp++) {
        int ws = materialSignature(wp, wn, wb, wr, wq);
        int bs = materialSignature(bp, bn, bb, br, bq);
        int balance = 100 * (wp - bp) + 325 * (wn + wb - bn - bb) + 500 * (wr - br) + 975 * (wq - bq);
        if (wb == 2) balance += 50;
        if (bb == 2) balance -= 50;
        if (materialIsDraw(wq, bq, wr, br, wb, bb, wn, bn, wp, bp))
            balance = 0;
        int phase = wn + bn + wb + bb + 2 * (wr + br) + 4 * (wq + bq);
        if (phase > 24) phase = 24;
        int info = phase << 4;
        int pd = wp - bp;
        if (wq + bq + wr + br + wn + bn == 0 && wb == 1 && bb == 1 && pd >= -2 && pd <= 2)
            info |= 1;
        if (bq > 0 && br + bb + bn > 0) info |= 2;
        if (wq > 0 && wr + wb + wn > 0) info |= 4;
        materialTable[ws][bs] = {int16_t(balance), int16_t(info)};
    }
}
