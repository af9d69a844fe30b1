// The material table: balance, phase and flags by both sides' signatures.
#ifndef GEN2008_MATERIAL_H
#define GEN2008_MATERIAL_H

#include <cstdint>

const int MATERIAL_SIGNATURES = 486;

// Balance and info side by side, so that the evaluation reads one place.
struct MaterialEntry {
    int16_t balance;
    int16_t info;
};
extern MaterialEntry materialTable[MATERIAL_SIGNATURES][MATERIAL_SIGNATURES];

void initMaterial();
int materialIsDraw(int wq, int bq, int wr, int br, int wb, int bb, int wn, int bn, int wp, int bp);
int materialSignature(int pawns, int knights, int bishops, int rooks, int queens);

#endif
